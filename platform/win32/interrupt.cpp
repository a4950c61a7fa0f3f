#include "platform/interrupt.h"

#include <windows.h>

namespace {

// Lock-free, so the handler may set it from the console's own thread.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    Interrupted = true;
    return TRUE; // handled: the process goes on to release the port itself
}

} // namespace

const std::atomic<bool> &CatchInterrupt() {
    // A process started with CREATE_NEW_PROCESS_GROUP (or by a parent that
    // ignores Ctrl-C) inherits Ctrl-C as ignored, and a handler alone does not
    // undo that: only the null handler with FALSE turns it back on.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return Interrupted;
}
