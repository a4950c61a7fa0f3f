#include "tests/ui/harness/user_input.h"

#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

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

bool Send(std::vector<INPUT> inputs) {
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return sent == inputs.size();
}

} // namespace

bool BringToFront(HWND window) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(window);
    return WaitUntil([&] { return GetForegroundWindow() == window; });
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
    const POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Absolute moves are in 1/65536 of the primary screen.
    const INPUT move = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                             MulDiv(target.x, 65536, GetSystemMetrics(SM_CXSCREEN)),
                             MulDiv(target.y, 65536, GetSystemMetrics(SM_CYSCREEN)));
    // The first move on a fresh display was seen to leave the pointer where
    // the X server had it: move until it stays, over the window itself.
    const bool there = WaitUntil([&] {
        if (!Send({move}))
            return false;
        POINT at{};
        return WaitUntil(
            [&] {
                return GetCursorPos(&at) && at.x == target.x && at.y == target.y &&
                       WindowFromPoint(at) == window;
            },
            200);
    });
    if (!there) {
        POINT at{};
        GetCursorPos(&at);
        ADD_FAILURE() << "the pointer did not stay on the middle of " << DescribeWindow(window)
                      << " (" << target.x << "," << target.y << "); it is at " << at.x << ","
                      << at.y << " over " << DescribeWindow(WindowFromPoint(at))
                      << "; in front: " << DescribeWindow(GetForegroundWindow());
        return false;
    }
    return Send({Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)});
}

} // namespace ui_test
