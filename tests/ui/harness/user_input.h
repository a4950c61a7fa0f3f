// Input as a user gives it: keys and mouse clicks through the platform's input
// queue (SendInput), not messages sent to a window. The platform hands them to
// the thread of the foreground window when that thread next takes its input,
// so a program busy with the board gets them afterwards, as it would a user's.
//
// They go to whatever window is in front: a test that uses them holds the
// desktop lock exclusively from bringing its window to the front until the
// input has been taken.
#pragma once

#include <windows.h>

#include <vector>

namespace ui_test {

// One key stroke: the keys held, in order, then released in reverse order.
using KeyStroke = std::vector<WORD>;
inline const KeyStroke RETURN_KEY = {VK_RETURN};
inline const KeyStroke ESC_KEY = {VK_ESCAPE};
inline const KeyStroke ALT_F4 = {VK_MENU, VK_F4};

// Moves the window into the screen's top left corner (or to topLeft), raises
// it and makes it the foreground window; true once the platform says it is.
// The parallel tests' windows come up in the middle of the screen (the icon
// checks use the bottom right corner), and one was seen to come up over a
// raised dialog there: in the corner, clicks reach the window they aim at.
bool BringToFront(HWND window, POINT topLeft = {0, 0});

// Queues the strokes, one after another; true if the platform took every event.
bool PressKeys(const std::vector<KeyStroke> &strokes);

// Moves the pointer to the middle of the window and clicks its left button
// there; true if the platform took every event.
bool ClickWithMouse(HWND window);
// The same at a point of the window (screen coordinates), e.g. its close box.
bool ClickWithMouse(HWND window, POINT target);

} // namespace ui_test
