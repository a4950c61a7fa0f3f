/*
 * Finds a message box of the program under test, reads its controls, recognises its icon and
 * closes it by a click or a key. The window handle from WaitBox is what the other functions work
 * on, and they hold no state between calls. Reading goes through window styles and messages, while
 * the icon's kind is told by comparing screen pixels with icons drawn in this process. Answering
 * counts as done once the box's window no longer exists, so the handle is of no use after a
 * successful answer.
 */
#include "tests/ui/harness/message_box.h"

#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/program_run.h"
#include "tests/ui/harness/screen_pixels.h"

#include <gtest/gtest.h>

#include <array>

namespace ui_test {

namespace {

// ReadBox finds the message text by this control id; a box without such a child gives an empty
// text.
constexpr int BOX_TEXT_ID = 0xFFFF;

// The static's type is a number in the low style bits and not a flag, hence the mask before
// comparing. The control found may be hidden, so callers test its visibility themselves.
HWND IconStatic(HWND box) {
    for (HWND child : Children(box))
        if (ClassName(child) == L"Static" && (Style(child) & SS_TYPEMASK) == SS_ICON)
            return child;
    return nullptr;
}

} // namespace

const char *Name(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::None:
        return "no icon";
    case BoxIcon::Error:
        return "error icon";
    case BoxIcon::Warning:
        return "warning icon";
    case BoxIcon::Information:
        return "information icon";
    case BoxIcon::Question:
        return "question icon";
    case BoxIcon::Other:
        break;
    }
    return "an icon that is none of the standard ones";
}

// The dialog itself may have the class #32770 too, so it is the owner test that tells a box from
// it.
HWND FindBox(DWORD pid, HWND owner) {
    for (HWND window : WindowsOfProcess(pid))
        if (GetWindow(window, GW_OWNER) == owner && ClassName(window) == L"#32770")
            return window;
    return nullptr;
}

HWND WaitBox(const ProgramRun &run, DWORD timeoutMs) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindBox(run.ProcessId(), run.Dialog())) != nullptr; },
                 std::chrono::milliseconds(timeoutMs))) {
        ADD_FAILURE() << "no message box owned by the dialog within " << timeoutMs
                      << " ms; windows of the process:\n"
                      << run.DescribeWindows();
        return nullptr;
    }
    // A box can be visible before its modal loop runs, so finding it is not enough; one that does
    // not become idle gives null as well.
    return WaitIdle(box) ? box : nullptr;
}

BoxInfo ReadBox(HWND box) {
    BoxInfo info;
    info.window = box;
    info.owner = GetWindow(box, GW_OWNER);
    // Without an owner this is false, the same as for a disabled one; info.owner tells the two
    // apart.
    info.ownerEnabled = info.owner && IsWindowEnabled(info.owner);
    wchar_t caption[256] = {};
    GetWindowTextW(box, caption, 256);
    info.caption = caption;
    if (HWND text = GetDlgItem(box, BOX_TEXT_ID))
        info.text = Text(text);
    for (HWND child : Children(box)) {
        if (ClassName(child) != L"Button" || !HasVisibleBit(child))
            continue;
        // BS_PUSHBUTTON is 0, so it cannot be tested as a bit: the type field is masked out and
        // compared. Other button kinds, such as check boxes, are passed over.
        const DWORD type = Style(child) & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
            continue;
        info.buttons.push_back(GetDlgCtrlID(child));
        if (type == BS_DEFPUSHBUTTON)
            info.defaultButton = GetDlgCtrlID(child);
    }
    HWND icon = IconStatic(box);
    // A static can exist without an image, so it must also hand over an icon handle; a message
    // without a result counts as no icon.
    info.hasIcon = icon && HasVisibleBit(icon) && Send(icon, STM_GETICON).value_or(0) != 0;
    return info;
}

std::string Describe(const BoxInfo &box) {
    std::string buttons;
    for (int id : box.buttons)
        buttons += (buttons.empty() ? "" : ",") + std::to_string(id);
    return "box caption \"" + Utf8(box.caption) + "\" text \"" + Utf8(box.text) + "\" buttons " +
           (buttons.empty() ? "none" : buttons) + " default " + std::to_string(box.defaultButton) +
           (box.hasIcon ? " with an icon" : " without an icon");
}

// None means that the box has no visible icon and is returned before the window is moved; Other
// means that an icon is there but matched no candidate until the time ran out.
BoxIcon IconOf(HWND box, DWORD timeoutMs) {
    HWND icon = IconStatic(box);
    if (!icon || !HasVisibleBit(icon) || Send(icon, STM_GETICON).value_or(0) == 0)
        return BoxIcon::None;
    // The static draws its icon at its top left corner, at the icon's own size.
    const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    struct Candidate {
        BoxIcon kind;
        IconPicture picture;
    };
    // The candidates are drawn before ScreenCheck is made, which keeps the time short in which the
    // box is moved and the shared corner is held. LoadIconW gives shared system icons, so none is
    // destroyed here.
    const std::array<Candidate, 4> candidates = {{
        {BoxIcon::Error, DrawnIcon(LoadIconW(nullptr, IDI_HAND), w, h)},
        {BoxIcon::Warning, DrawnIcon(LoadIconW(nullptr, IDI_EXCLAMATION), w, h)},
        {BoxIcon::Information, DrawnIcon(LoadIconW(nullptr, IDI_ASTERISK), w, h)},
        {BoxIcon::Question, DrawnIcon(LoadIconW(nullptr, IDI_QUESTION), w, h)},
    }};

    ScreenCheck check(box);
    BoxIcon found = BoxIcon::Other;
    WaitFor(
        [&] {
            // The box has been moved by ScreenCheck, so the icon's place is asked for at each
            // attempt. The repaint may also come late, which is why a poor match leads to another
            // capture.
            RECT r{};
            GetWindowRect(icon, &r);
            const Pixels shown = check.Capture(r);
            for (const Candidate &c : candidates) {
                // With 500 opaque pixels, 490 equal ones give exactly 0.98 and are refused; 491
                // are enough.
                if (Match(c.picture, shown, 0, 0) > 0.98) {
                    found = c.kind;
                    return true;
                }
            }
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
    return found;
}

bool AnswerBox(HWND box, int buttonId) {
    DesktopLock lock(DesktopLock::Mode::Shared); // the box goes, and the activation with it
    HWND button = GetDlgItem(box, buttonId);
    if (!button) {
        ADD_FAILURE() << "the box has no button " << buttonId << ": " << Describe(ReadBox(box));
        return false;
    }
    PostClick(button);
    if (!WaitFor([&] { return !IsWindow(box); })) {
        ADD_FAILURE() << "the box stayed after a click on button " << buttonId;
        return false;
    }
    return true;
}

bool AnswerBoxWithKey(HWND box, UINT virtualKey) {
    DesktopLock lock(DesktopLock::Mode::Exclusive); // the focus must stay in the box
    // Enter acts on the focused button, so the box must be in front with the
    // focus on a button; a box that lost the front to another test's window
    // gets it back first.
    HWND button = FocusInFront(box);
    if (!button)
        return false;
    PressKey(button, virtualKey);
    if (!WaitFor([&] { return !IsWindow(box); })) {
        ADD_FAILURE() << "the box stayed after key " << virtualKey;
        return false;
    }
    return true;
}

} // namespace ui_test
