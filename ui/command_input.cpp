#include "command_input.h"

namespace {

// Removes the thread's queued messages in [first, last], for all its windows.
void Drop(UINT first, UINT last) {
    MSG message;
    while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE))
        ;
}

} // namespace

BusyCommand::BusyCommand() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

BusyCommand::~BusyCommand() {
    Drop(WM_KEYFIRST, WM_KEYLAST);
    Drop(WM_MOUSEFIRST, WM_MOUSELAST);
    // Clicks on the title bar and the frame, e.g. on the close box.
    Drop(WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK);
    SetCursor(previous_);
}
