// Telling which icon a window of another process shows, from the screen.
//
// Under Wine a window of another process gives away neither its icons
// (WM_GETICON from another process comes back empty, and an HICON of another
// process cannot be drawn here) nor its drawing, so the harness compares the
// screen with the same icon drawn in the test's process. Parallel tests put
// their centred windows on the same spot of the one display: a check moves
// the window, topmost, into the screen's bottom right corner, where no centred
// window reaches, until it is done; one check at a time in the prefix.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ui_test {

// 32-bit pixels, top-down, 0x00RRGGBB.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> data;
    uint32_t At(int x, int y) const { return data[static_cast<size_t>(y) * w + x]; }
};

// An icon as drawn at w x h: its colours and which pixels it covers fully.
struct IconPicture {
    Pixels colours;
    std::vector<bool> opaque;
    size_t opaqueCount = 0;
};
IconPicture DrawnIcon(HICON icon, int w, int h);

// Share of the picture's opaque pixels that the area shows alike at (x, y).
double Match(const IconPicture &picture, const Pixels &area, int x, int y);

// Holds the screen for one check at a time, with the window moved aside.
class ScreenCheck {
  public:
    explicit ScreenCheck(HWND window);
    ~ScreenCheck();
    ScreenCheck(const ScreenCheck &) = delete;
    ScreenCheck &operator=(const ScreenCheck &) = delete;

    // What the screen shows in the rectangle (screen coordinates).
    Pixels Capture(const RECT &screenRect) const;

  private:
    HANDLE mutex_; // the corner is the one place for all tests
    HWND window_;
    RECT home_{};
};

// Whether the window's title bar shows one of the icons, each drawn at the
// small icon size, within timeoutMs. The search covers the left part of the
// title bar.
bool TitleBarShowsIcon(HWND window, const std::vector<HICON> &icons, DWORD timeoutMs = 3000);

} // namespace ui_test
