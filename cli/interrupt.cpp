#include "cli/interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

// Lock-free, so the handler may set it from a signal or the console's own thread.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    Interrupted = true;
    return TRUE; // handled: the process goes on to release the port itself
}
#else
void OnInterrupt(int) {
    Interrupted = true;
}
#endif

} // namespace

const std::atomic<bool> &CatchInterrupt() {
#ifdef _WIN32
    // A process started with CREATE_NEW_PROCESS_GROUP (or by a parent that
    // ignores Ctrl-C) inherits Ctrl-C as ignored, and a handler alone does not
    // undo that: only the null handler with FALSE turns it back on.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
    return Interrupted;
}
