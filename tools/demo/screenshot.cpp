/*
 * Turns a group of windows into one BMP file by reading their pixels back from the screen.
 * SaveScreenshot joins the window rectangles, clips them to the screen and forces a repaint, then
 * calls CaptureScreen repeatedly until two captures in a row match. Only that settled picture goes
 * to WriteBmp. Picture carries the pixels between them in the file's own layout, so nothing is
 * converted on the way.
 */
#include "tools/demo/screenshot.h"

#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace demo {

namespace {

constexpr DWORD SETTLE_TIMEOUT_MS = 5000;

// A bottom-up 24-bit picture: the row order and padding of a BMP file.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> bits;
    // Bytes per row, rounded up to a multiple of 4: a width of 5 gives 15 bytes of pixels and a
    // stride of 16.
    size_t Stride() const { return (static_cast<size_t>(w) * 3 + 3) & ~size_t{3}; }
};

// Leaves bits empty when the bitmap cannot be created; the caller must check for that.
Picture CaptureScreen(const RECT &r) {
    Picture picture;
    picture.w = r.right - r.left;
    picture.h = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.w;
    // A positive height makes the bitmap bottom-up, the row order that WriteBmp saves unchanged.
    info.bmiHeader.biHeight = picture.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib) {
        HGDIOBJ old = SelectObject(dc, dib);
        BitBlt(dc, 0, 0, picture.w, picture.h, screen, r.left, r.top, SRCCOPY);
        // GDI may batch the BitBlt; it must be finished before the bitmap's memory is read
        // directly.
        GdiFlush();
        const auto *first = static_cast<const uint8_t *>(bits);
        // Copied out because the memory behind bits goes away with the bitmap.
        picture.bits.assign(first, first + picture.Stride() * picture.h);
        // A bitmap cannot be deleted properly while it is still selected into a device context.
        SelectObject(dc, old);
        DeleteObject(dib);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

bool WriteBmp(const Picture &picture, const std::wstring &path) {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.w;
    header.biHeight = picture.h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(picture.bits.size());
    file.bfType = 0x4D42; // "BM"
    // The pixels follow the two headers directly, at offset 14 + 40 = 54.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;

    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
              WriteFile(out, &header, sizeof header, &written, nullptr) &&
              WriteFile(out, picture.bits.data(), header.biSizeImage, &written, nullptr) &&
              written == header.biSizeImage;
    CloseHandle(out);
    return ok;
}

} // namespace

Status SaveScreenshot(const std::vector<HWND> &windows, const std::wstring &path) {
    RECT area{};
    for (HWND window : windows) {
        RECT r{};
        GetWindowRect(window, &r);
        // UnionRect ignores an empty rectangle, so the first window alone sets the starting area.
        UnionRect(&area, &area, &r);
        // Sent to the window's thread: back here once it has painted itself
        // and its children.
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&area, &area, &screen);
    if (IsRectEmpty(&area))
        return Fail{"the windows are not on the screen"};
    // Wine hands a window's painting to the X server when its thread next
    // waits for messages: the picture counts once two captures agree.
    Picture picture, previous;
    const bool settled = WaitFor(
        [&] {
            for (HWND window : windows)
                if (!ui_test::WaitIdle(window))
                    return false;
            // The first capture meets an empty previous picture, so at least two are needed. The
            // emptiness check below keeps two failed captures from passing as equal.
            previous = std::move(picture);
            picture = CaptureScreen(area);
            return !picture.bits.empty() && picture.bits == previous.bits;
        },
        std::chrono::milliseconds(SETTLE_TIMEOUT_MS));
    if (!settled)
        return Fail{"the screen did not settle within " + std::to_string(SETTLE_TIMEOUT_MS) +
                    " ms"};
    if (!WriteBmp(picture, path))
        return Fail{"cannot write " + ui_test::Utf8(path)};
    return {};
}

} // namespace demo
