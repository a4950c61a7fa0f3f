#include "tests/ui/harness/dialog_access.h"

#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ui_test {

namespace {

LPARAM KeyData(UINT virtualKey, bool up, bool alt) {
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (alt)
        data |= 1 << 29;
    if (up)
        data |= (1u << 30) | (1u << 31);
    return data;
}

INT_PTR CALLBACK IgnoreAll(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

int ToUnits(int pixels, int per1000) {
    return static_cast<int>(std::lround(pixels * 1000.0 / per1000));
}

} // namespace

std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, SEND_TIMEOUT_MS,
                             &result)) {
        ADD_FAILURE() << "message 0x" << std::hex << message << std::dec << " to "
                      << DescribeWindow(window) << " got no answer within " << SEND_TIMEOUT_MS
                      << " ms (error " << GetLastError() << ")";
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

bool WaitIdle(HWND window) {
    return Send(window, WM_NULL).has_value();
}

std::wstring Text(HWND window) {
    const LRESULT length = Send(window, WM_GETTEXTLENGTH).value_or(0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())).value_or(0);
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool SetText(HWND window, const std::wstring &text) {
    return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())).value_or(0) != 0;
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}
DWORD ExStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
}
bool HasVisibleBit(HWND window) {
    return (Style(window) & WS_VISIBLE) != 0;
}
int CheckState(HWND button) {
    return static_cast<int>(Send(button, BM_GETCHECK).value_or(-1));
}

HWND FocusOf(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

DialogUnitScale ScaleForFont(const wchar_t *face, WORD points) {
    // An empty DS_SETFONT template: header, no menu, default class, no title,
    // then the font. The words after the header must stay WORD-aligned.
    alignas(DWORD) WORD buffer[64] = {};
    auto *header = reinterpret_cast<DLGTEMPLATE *>(buffer);
    header->style = WS_POPUP | DS_SETFONT;
    WORD *p = reinterpret_cast<WORD *>(header + 1);
    *p++ = 0; // menu
    *p++ = 0; // class
    *p++ = 0; // title
    *p++ = points;
    for (const wchar_t *c = face; *c; ++c)
        *p++ = static_cast<WORD>(*c);
    *p = 0;

    HWND probe =
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), header, nullptr, IgnoreAll, 0);
    RECT rect{0, 0, 1000, 1000};
    DialogUnitScale scale;
    if (probe && MapDialogRect(probe, &rect))
        scale = {rect.right, rect.bottom};
    if (probe)
        DestroyWindow(probe);
    return scale;
}

RECT RectInDialogUnits(HWND dialog, HWND control, DialogUnitScale scale) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT *>(&r), 2);
    return {ToUnits(r.left, scale.x1000), ToUnits(r.top, scale.y1000),
            ToUnits(r.right, scale.x1000), ToUnits(r.bottom, scale.y1000)};
}

SIZE ClientSizeInDialogUnits(HWND dialog, DialogUnitScale scale) {
    RECT r{};
    GetClientRect(dialog, &r);
    return {ToUnits(r.right, scale.x1000), ToUnits(r.bottom, scale.y1000)};
}

std::string DescribeControl(HWND control) {
    if (!control)
        return "(none)";
    return std::to_string(GetDlgCtrlID(control)) + " " + Utf8(ClassName(control)) + " \"" +
           Utf8(Text(control)) + "\"";
}

namespace {

// Skips a menu or class field of a template: none, an ordinal, or a string.
const WORD *SkipNameOrOrdinal(const WORD *p) {
    if (*p == 0x0000)
        return p + 1;
    if (*p == 0xFFFF)
        return p + 2;
    while (*p)
        ++p;
    return p + 1;
}

} // namespace

std::optional<TemplateFont> DialogTemplateFont(const std::wstring &exe, int dialogId) {
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return std::nullopt;
    std::optional<TemplateFont> font;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
    const auto *words =
        found ? static_cast<const WORD *>(LockResource(LoadResource(module, found))) : nullptr;
    if (words) {
        // An extended template starts with version 1 and 0xFFFF; its header is
        // longer, and weight, italic and charset follow the point size.
        const bool extended = words[0] == 1 && words[1] == 0xFFFF;
        const DWORD style = extended ? *reinterpret_cast<const DWORD *>(words + 6)
                                     : *reinterpret_cast<const DWORD *>(words);
        const WORD *p = words + (extended ? 13 : 9);
        p = SkipNameOrOrdinal(p); // menu
        p = SkipNameOrOrdinal(p); // class
        while (*p++)              // title
            ;
        if (style & DS_SETFONT) {
            font = TemplateFont{};
            font->points = *p++;
            if (extended)
                p += 2;
            for (; *p; ++p)
                font->face += static_cast<wchar_t>(*p);
        }
    }
    FreeLibrary(module);
    return font;
}

void PostClick(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void PressKey(HWND target, UINT virtualKey) {
    PostMessageW(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false, false));
    PostMessageW(target, WM_KEYUP, virtualKey, KeyData(virtualKey, true, false));
}

void TypeText(HWND target, const std::wstring &text) {
    // WM_CHAR alone: a posted WM_KEYDOWN of a letter would be translated into
    // a second WM_CHAR by the dialog's loop.
    for (wchar_t c : text)
        PostMessageW(target, WM_CHAR, c, 1);
}

void PressAltF4(HWND target) {
    PostMessageW(target, WM_SYSKEYDOWN, VK_F4, KeyData(VK_F4, false, true));
    PostMessageW(target, WM_SYSKEYUP, VK_F4, KeyData(VK_F4, true, true));
}

std::optional<POINT> CloseBoxPoint(HWND window) {
    // Search the title bar from the right for a point that the window itself
    // reports as its close box.
    RECT r{};
    GetWindowRect(window, &r);
    for (int y = r.top + 2; y < r.top + 40 && y < r.bottom; y += 2) {
        for (int x = r.right - 2; x > r.right - 80 && x > r.left; x -= 2) {
            if (Send(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)).value_or(HTNOWHERE) == HTCLOSE)
                return POINT{x, y};
        }
    }
    return std::nullopt;
}

bool ClickCloseBox(HWND window) {
    const std::optional<POINT> at = CloseBoxPoint(window);
    if (!at)
        return false;
    POINT client = *at;
    ScreenToClient(window, &client);
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(at->x, at->y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    return true;
}

void ChooseSystemMenuClose(HWND window) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool FocusControl(HWND dialog, HWND control) {
    DesktopLock lock(DesktopLock::Mode::Shared); // the focus may activate the dialog
    return Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE).has_value();
}

HWND FocusInFront(HWND window, HWND control) {
    // A thread's focus lags the activation: a window that has just lost the
    // front to another program keeps its focus until its thread takes the
    // news, and would then take a key with no focus at all (a dialog then
    // acts as if its default button were pressed). So the focus counts only
    // once the window is in front and its thread has taken what was sent
    // to it before.
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    HWND focus = nullptr;
    const bool ready = WaitFor([&] {
        focus = nullptr;
        if (GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            return false;
        }
        if (control && FocusOf(thread) != control && !FocusControl(window, control))
            return false;
        if (!WaitIdle(window))
            return false;
        focus = FocusOf(thread);
        return GetForegroundWindow() == window && focus && IsChild(window, focus) &&
               (!control || focus == control);
    });
    if (!ready) {
        ADD_FAILURE() << "no focus on " << (control ? DescribeControl(control) : "a control")
                      << " of " << DescribeWindow(window)
                      << " in front; in front: " << DescribeWindow(GetForegroundWindow())
                      << ", focus: " << DescribeControl(FocusOf(thread));
        return nullptr;
    }
    return focus;
}

} // namespace ui_test
