#include "tests/ui/harness/user_input.h"

#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ui_test {

namespace {

INPUT Key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT Mouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.dwFlags = flags;
    return input;
}

// Absolute moves are in 1/65536 of the primary screen, and the platform
// turns them back into pixels rounding down: rounded up here, every pixel
// comes back as itself (rounded to the nearest, some came back one less).
LONG Absolute(LONG pixel, int screenPixels) {
    return static_cast<LONG>((static_cast<int64_t>(pixel) * 65536 + screenPixels - 1) /
                             screenPixels);
}

bool Send(std::vector<INPUT> inputs) {
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return sent == inputs.size();
}

} // namespace

bool BringToFront(HWND window, POINT topLeft) {
    SetWindowPos(window, HWND_TOP, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(window);
    return WaitFor([&] { return GetForegroundWindow() == window; });
}

bool PressKeys(const std::vector<KeyStroke> &strokes) {
    std::vector<INPUT> inputs;
    for (const KeyStroke &stroke : strokes) {
        for (WORD key : stroke)
            inputs.push_back(Key(key, false));
        for (auto key = stroke.rbegin(); key != stroke.rend(); ++key)
            inputs.push_back(Key(*key, true));
    }
    return Send(inputs);
}

bool ClickWithMouse(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r))
        return false;
    return ClickWithMouse(window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool ClickWithMouse(HWND window, POINT target) {
    const INPUT move = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                             Absolute(target.x, GetSystemMetrics(SM_CXSCREEN)),
                             Absolute(target.y, GetSystemMetrics(SM_CYSCREEN)));
    // The first move on a fresh display was seen to leave the pointer where
    // the X server had it: move until it stays, over the window itself.
    const bool there = WaitFor([&] {
        if (!Send({move}))
            return false;
        POINT at{};
        return WaitFor(
            [&] {
                return GetCursorPos(&at) && at.x == target.x && at.y == target.y &&
                       WindowFromPoint(at) == window;
            },
            std::chrono::milliseconds(200));
    });
    if (!there) {
        POINT at{};
        GetCursorPos(&at);
        ADD_FAILURE() << "the pointer did not stay on " << DescribeWindow(window) << " ("
                      << target.x << "," << target.y << "); it is at " << at.x << "," << at.y
                      << " over " << DescribeWindow(WindowFromPoint(at))
                      << "; in front: " << DescribeWindow(GetForegroundWindow());
        return false;
    }
    return Send({Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)});
}

} // namespace ui_test
