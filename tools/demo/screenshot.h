// Screenshots of the program's windows, taken from the screen as a user sees
// them (Wine under Xvfb draws into the screen that GetDC(NULL) reads).
#pragma once

#include "base/result.h"

#include <windows.h>

#include <string>
#include <vector>

namespace demo {

// Repaints the windows (each one's thread must be idle: the repaint is sent to
// it), waits until the screen shows the same picture twice in a row, and saves
// the rectangle that holds them all as a 24-bit BMP file.
Status SaveScreenshot(const std::vector<HWND> &windows, const std::wstring &path);

} // namespace demo
