/*
 * Turns icons and screen areas into 32-bit pixel arrays and compares them, to tell which icon a
 * window of another process really shows. Render is the shared base: DrawnIcon uses it for
 * reference pictures and Capture for copies of the screen. A ScreenCheck must live for as long as
 * captures are made, since it holds the window uncovered in a screen corner that test processes
 * share through a named mutex. Painting in the other process takes its time, so captures are
 * repeated until a match or a time-out.
 */
#include "tests/ui/harness/screen_pixels.h"

#include "tests/ui/harness/dialog_access.h"

#include <cstring>

namespace ui_test {

namespace {

// Draws into a fresh w x h 32-bit DIB filled with background.
template <class Draw> Pixels Render(int w, int h, COLORREF background, Draw draw) {
    Pixels out{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from top to bottom, so row 0 is the top one, as in
    // screen coordinates.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    draw(dc, screen);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    std::memcpy(out.data.data(), bits, out.data.size() * sizeof(uint32_t));
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The top byte carries no colour and may differ between drawings, so it is cleared to let
    // equal colours compare equal.
    for (uint32_t &p : out.data)
        p &= 0xFFFFFF;
    return out;
}

} // namespace

// Draws the icon on black and on white; a pixel that comes out the same on both hides its
// background and counts as opaque. A transparent one gives 0x000000 and 0xFFFFFF and is left out
// of later comparisons.
IconPicture DrawnIcon(HICON icon, int w, int h) {
    auto draw = [&](HDC dc, HDC) { DrawIconEx(dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL); };
    IconPicture picture{Render(w, h, RGB(0, 0, 0), draw), {}, 0};
    const Pixels onWhite = Render(w, h, RGB(255, 255, 255), draw);
    for (size_t i = 0; i < onWhite.data.size(); ++i) {
        const bool opaque = picture.colours.data[i] == onWhite.data[i];
        picture.opaque.push_back(opaque);
        picture.opaqueCount += opaque;
    }
    return picture;
}

// Gives the share of opaque icon pixels found at offset x, y: 390 equal ones of 400 give 0.975. A
// picture with fewer than 32 opaque pixels gives 0, as it could match by chance and an empty one
// would divide by zero; so does an icon that would stick out of the area.
double Match(const IconPicture &picture, const Pixels &area, int x, int y) {
    const Pixels &icon = picture.colours;
    if (picture.opaqueCount < 32 || x < 0 || y < 0 || x + icon.w > area.w || y + icon.h > area.h)
        return 0.0;
    size_t same = 0;
    for (int j = 0; j < icon.h; ++j)
        for (int i = 0; i < icon.w; ++i)
            if (picture.opaque[static_cast<size_t>(j) * icon.w + i])
                same += icon.At(i, j) == area.At(x + i, y + j);
    return static_cast<double>(same) / picture.opaqueCount;
}

ScreenCheck::ScreenCheck(HWND window)
    : mutex_(CreateMutexW(nullptr, FALSE, L"x2816-ui-tests-screen-corner")), window_(window) {
    if (mutex_)
        WaitForSingleObject(mutex_, 60000); // abandoned or timed out: go on regardless
    GetWindowRect(window_, &home_);
    const int x = GetSystemMetrics(SM_CXSCREEN) - (home_.right - home_.left);
    const int y = GetSystemMetrics(SM_CYSCREEN) - (home_.bottom - home_.top);
    // The window goes to the bottom right corner, above normal windows, because a capture takes
    // whatever is on top. A window 400 wide on a 1920 screen gets x = 1520. It is not activated,
    // so the focus stays where it is.
    SetWindowPos(window_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

ScreenCheck::~ScreenCheck() {
    // The window leaves the corner before the mutex is released, so the next holder does not start
    // with this one on top there.
    SetWindowPos(window_, HWND_NOTOPMOST, home_.left, home_.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

Pixels ScreenCheck::Capture(const RECT &r) const {
    return Render(r.right - r.left, r.bottom - r.top, RGB(0, 0, 0), [&](HDC dc, HDC screen) {
        BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    });
}

bool TitleBarShowsIcon(HWND window, const std::vector<HICON> &icons, DWORD timeoutMs) {
    std::vector<IconPicture> pictures;
    for (HICON icon : icons)
        pictures.push_back(
            DrawnIcon(icon, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
    ScreenCheck check(window);
    return WaitFor(
        [&] {
            RECT r{};
            GetWindowRect(window, &r);
            // Only the top left 80 by 40 pixels are searched, as trying each offset is costly: a
            // 16 by 16 icon fits at 65 * 25 = 1625 places.
            const RECT strip{r.left, r.top, std::min(r.right, r.left + 80),
                             std::min(r.bottom, r.top + 40)};
            const Pixels area = check.Capture(strip);
            for (const IconPicture &picture : pictures)
                for (int y = 0; y < area.h; ++y)
                    for (int x = 0; x < area.w; ++x)
                        if (Match(picture, area, x, y) > 0.95)
                            return true;
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

} // namespace ui_test
