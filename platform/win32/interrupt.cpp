#include "platform/interrupt.h"

#include <windows.h>

#include <csignal>

namespace {

// Lock-free, so the handler may set it from the console's own thread.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Set once the command has ended; manual reset, so every waiting handler sees it.
HANDLE handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// The system ends the process 5 s after a close, logoff or shutdown event
// at the latest; the command stops at its next byte boundary, within the
// delay (at most 1000 ms), so this leaves it room.
constexpr DWORD CLOSE_WAIT_MS = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    int none = 0;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        requested.compare_exchange_strong(none, SIGINT);
        return TRUE; // handled: the process goes on to release the port itself
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        requested.compare_exchange_strong(none, SIGTERM);
        // Returning lets the system end the process at once: not before the
        // board is at rest and the port released.
        WaitForSingleObject(handled, CLOSE_WAIT_MS);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const std::atomic<int> &CatchInterrupt() {
    // A process started with CREATE_NEW_PROCESS_GROUP (or by a parent that
    // ignores Ctrl-C) inherits Ctrl-C as ignored, and a handler alone does not
    // undo that: only the null handler with FALSE turns it back on.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return requested;
}

void InterruptHandled() {
    SetEvent(handled);
}
