// Reading the program's controls and giving it input from the test's process.
//
// Reads that the program must answer are messages sent with a time-out, so a
// program that hangs fails the test instead of blocking it. Input that a user
// gives is posted, so that it reaches the program through its own message loop
// (the dialog manager sees Enter, Esc and Tab only there) and a modal box it
// opens never blocks the test.
#pragma once

#include <windows.h>

#include "tests/support/wait_for.h"

#include <optional>
#include <string>
#include <vector>

namespace ui_test {

constexpr DWORD SEND_TIMEOUT_MS = 5000;
constexpr DWORD WAIT_TIMEOUT_MS = 5000;

// Sends with a time-out; a time-out or a dead window records a test failure.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// True once the window's thread has taken a sent message: it is waiting in a
// message loop, its own or a modal box's.
bool WaitIdle(HWND window);

// --- Reading controls ---

std::wstring Text(HWND window);                      // WM_GETTEXT: the control's live text
bool SetText(HWND window, const std::wstring &text); // WM_SETTEXT: bypasses ES_UPPERCASE
std::wstring ClassName(HWND window);
DWORD Style(HWND window);
DWORD ExStyle(HWND window);
bool HasVisibleBit(HWND window);         // WS_VISIBLE of the control itself, not of its parents
int CheckState(HWND button);             // BM_GETCHECK: BST_UNCHECKED, BST_CHECKED
HWND FocusOf(DWORD threadId);            // the focus window of a GUI thread of any process
std::vector<HWND> Children(HWND dialog); // direct children, in creation order
// Pixels per 1000 dialog units of a dialog with this font on this display,
// measured on a dialog that the test process makes for itself (MapDialogRect
// does not work on another process's dialog under Wine).
struct DialogUnitScale {
    int x1000 = 0;
    int y1000 = 0;
};
DialogUnitScale ScaleForFont(const wchar_t *face, WORD points);
// The control's window rectangle relative to the dialog's client area, in
// dialog units (rounded to the nearest unit).
RECT RectInDialogUnits(HWND dialog, HWND control, DialogUnitScale scale);
// The size of the dialog's client area, in dialog units.
SIZE ClientSizeInDialogUnits(HWND dialog, DialogUnitScale scale);
std::string DescribeControl(HWND control);

// The font that a dialog template in an exe names (DS_SETFONT), read from the
// exe's resources: the live dialog's font cannot be asked for from another
// process (an HFONT is the process's own).
struct TemplateFont {
    std::wstring face;
    WORD points = 0;
};
std::optional<TemplateFont>
DialogTemplateFont(const std::wstring &exe, int dialogId); // "1006 Button "Читать"", for messages

// --- Input ---

void PostClick(HWND button);                          // BM_CLICK, as the dialog posts it
void PressKey(HWND target, UINT virtualKey);          // WM_KEYDOWN + WM_KEYUP
void TypeText(HWND target, const std::wstring &text); // one WM_CHAR per character
// Alt+F4 as the keyboard delivers it to the focused control: WM_SYSKEYDOWN
// with the Alt bit (29) set; the default window procedure turns it into the
// top-level window's SC_CLOSE.
void PressAltF4(HWND target);
// A point (screen coordinates) that the window reports as its close box, or
// nothing if it has none; asks the window, so its thread must take messages.
std::optional<POINT> CloseBoxPoint(HWND window);
// A left click on the window's close box: the button goes down on the
// non-client hit HTCLOSE and comes up again over it. False if the window has
// no point that hit-tests as its close box.
bool ClickCloseBox(HWND window);
// Close chosen from the system menu: the menu's command, WM_SYSCOMMAND SC_CLOSE.
void ChooseSystemMenuClose(HWND window);
// Moves the focus as the dialog manager does (WM_NEXTDLGCTL with a window),
// which also moves the default-button look to a push button that takes it.
bool FocusControl(HWND dialog, HWND control);
// Brings the top-level window to the front, with the focus on control (moved
// there with FocusControl) or, without one, on whichever of its controls has
// it, and waits until that holds as its own thread sees it; the focused
// control then, or null on a time-out (a failure recorded). A key posted
// right after acts on that control, under the exclusive desktop lock.
HWND FocusInFront(HWND window, HWND control = nullptr);

} // namespace ui_test
