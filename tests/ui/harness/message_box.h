// The program's message boxes, seen from the test's process: a box is a
// top-level #32770 of the program's process whose owner is the dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/ui/harness/dialog_access.h"

namespace ui_test {

class ProgramRun;

enum class BoxIcon { None, Error, Warning, Information, Question, Other };
const char *Name(BoxIcon icon);

struct BoxInfo {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;        // Wine: the Static with id 0xFFFF
    std::vector<int> buttons; // ids of the visible push buttons: 1 OK, 2 Cancel, 6 Yes, 7 No...
    int defaultButton = 0;    // the button with BS_DEFPUSHBUTTON, 0 if none
    bool hasIcon = false;     // a visible SS_ICON static holding an icon
    bool ownerEnabled = true; // a modal box disables its owner while it is up
};

// A visible box of process pid owned by owner, or null.
HWND FindBox(DWORD pid, HWND owner);
// Waits for a box owned by the run's dialog and for its modal loop to run; on
// a time-out records a failure that lists the windows of the process.
HWND WaitBox(const ProgramRun &run, DWORD timeoutMs = WAIT_TIMEOUT_MS);
BoxInfo ReadBox(HWND box);
// 'box caption "..." text "..." buttons 1 default 1 with an icon', for messages.
std::string Describe(const BoxInfo &box);

// Which of the platform's standard icons the box shows, told from its pixels:
// the icon's opaque pixels on screen against the same icon drawn here (see
// ScreenCheck: the box is moved aside meanwhile).
BoxIcon IconOf(HWND box, DWORD timeoutMs = 3000);

// Presses a button of the box (BM_CLICK); true once the box is gone. Also for
// other windows owned by the dialog, such as the open-file dialog (Cancel: 2).
bool AnswerBox(HWND box, int buttonId);
// Presses a key on the box's focused button (VK_RETURN, VK_ESCAPE); true once the box is gone.
bool AnswerBoxWithKey(HWND box, UINT virtualKey);

} // namespace ui_test
