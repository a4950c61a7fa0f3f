// Keys pressed and mouse clicks given while a Write programs the chip. They
// come as a user's do, through the input queue, and the program, busy with the
// board, takes them only when the write is over: by then they are stale. The
// result box must come up and stay until it is answered, and the input must
// start nothing.
#include "tests/commands/command_run.h"
#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/user_input.h"
#include "ui/resource.h"

#include <windows.h>

#include <optional>

namespace cmd_test {
namespace {

using namespace ui_test;

const Bytes CHIP = Pattern(CHIP_BYTES, 7, 0x11, 1);
const Bytes IMAGE = Pattern(CHIP_BYTES, 7, 0x5A, 1);
// A data line held low fails the read-back: the result is "Ошибка записи!",
// the only report of the failure.
const Environment STUCK_BIT = {{L"X2816SIM_FAULT", L"stuckbit:3:0"}};
// About 0.65 s at the default 10 ms per byte: the keys are in long before it ends.
const Block BLOCK{0, 0, 0x40};

enum class Start {
    MouseClick, // a click on "Писать"; the focus stays on it, "Файл" stays the default
    ReturnOnTheButton // the focus moved to "Писать", which becomes the default, then Return
};

enum class Click {
    None,
    ReadButton, // would read the chip once the box is answered
    CloseBox    // the title bar's: would end the program
};

struct InputRow {
    const char *name;
    Start start;
    std::vector<KeyStroke> keys; // pressed during the write
    Click click = Click::None;   // then given during the write
};

void PrintTo(const InputRow &row, std::ostream *out) {
    *out << row.name;
}

// Taken after the write, the first key would close the result box unseen;
// the rest would reach the dialog.
const InputRow INPUT_ROWS[] = {
    // Return on the dialog: the open-file dialog, and the third Return takes its file.
    {"ReturnThriceAfterAClick", Start::MouseClick, {RETURN_KEY, RETURN_KEY, RETURN_KEY}},
    // Return on "Писать": the question again, and the third Return answers No.
    {"ReturnThriceAfterReturnOnWrite",
     Start::ReturnOnTheButton,
     {RETURN_KEY, RETURN_KEY, RETURN_KEY}},
    // The second would end the program.
    {"EscTwice", Start::MouseClick, {ESC_KEY, ESC_KEY}},
    {"AltF4Twice", Start::MouseClick, {ALT_F4, ALT_F4}},
    {"ClickOnRead", Start::MouseClick, {}, Click::ReadButton},
    {"ClickOnTheCloseBox", Start::MouseClick, {}, Click::CloseBox},
};

size_t ProgrammedBytes(const ProgramRun &run, size_t from) {
    size_t count = 0;
    for (const ChipAccess &a : ChipAccesses(ReadTrace(run.TracePath()), from))
        count += a.kind == ChipAccess::Program;
    return count;
}

POINT Middle(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HCURSOR ShownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

class InputDuringWrite : public CommandTestWithParam<InputRow> {};

TEST_P(InputDuringWrite, LeavesTheResultBoxUpAndStartsNothing) {
    const InputRow &row = GetParam();
    ASSERT_TRUE(Start(CHIP, STUCK_BIT));
    const std::wstring path = File(L"образ.bin");
    ASSERT_TRUE(WriteBytes(path, IMAGE));
    SetPath(path);
    SetBlock(BLOCK);
    const std::wstring lengthField = Text(run.Item(IDC_LENGTH));
    const std::wstring delayField = Text(run.Item(IDC_DELAY));

    // A stale click goes to whatever is under its point when the program takes
    // it, and the result box comes up in the middle of the screen. A first
    // write shows where; the dialog is then put so that the point clicked
    // during the second one lies on the box's button, or its close box on the
    // box's.
    HWND clicked = row.click == Click::ReadButton ? run.Item(IDC_READ) : run.Dialog();
    POINT dialogAt{0, 0};
    RECT resultBoxRect{};
    POINT clickAt{};
    if (row.click != Click::None) {
        POINT onBox{};
        const Outcome first = Click(IDC_WRITE, [&](const BoxInfo &shown) {
            if (shown.text == WRITE_QUESTION.text)
                return IDYES;
            GetWindowRect(shown.window, &resultBoxRect);
            onBox = row.click == Click::ReadButton ? Middle(GetDlgItem(shown.window, IDOK))
                                                   : CloseBoxPoint(shown.window).value_or(onBox);
            return 0;
        });
        ExpectBoxes(first, {&WRITE_QUESTION, &WRITE_FAILED});
        ASSERT_TRUE(onBox.x > 0 && onBox.y > 0) << "the result box has no such point";
        RECT dialogRect{};
        ASSERT_TRUE(GetWindowRect(run.Dialog(), &dialogRect));
        const std::optional<POINT> onDialog =
            row.click == Click::ReadButton ? Middle(clicked) : CloseBoxPoint(run.Dialog());
        ASSERT_TRUE(onDialog) << "the dialog has no close box";
        dialogAt = {onBox.x - (onDialog->x - dialogRect.left),
                    onBox.y - (onDialog->y - dialogRect.top)};
        clickAt = onBox;
    }
    const size_t traceBefore = ReadTrace(run.TracePath()).size();

    // The keys go to the foreground window: nothing else may take it meanwhile.
    DesktopLock lock(DesktopLock::Mode::Exclusive);
    ASSERT_TRUE(BringToFront(run.Dialog(), dialogAt));
    if (row.start == Start::MouseClick) {
        ASSERT_TRUE(ClickWithMouse(run.Item(IDC_WRITE)));
    } else {
        ASSERT_TRUE(FocusInFront(run.Dialog(), run.Item(IDC_WRITE)));
        ASSERT_TRUE(PressKeys({RETURN_KEY}));
    }
    HWND question = WaitBox(run);
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(ReadBox(question).text, WRITE_QUESTION.text);
    const HCURSOR questionCursor = ShownCursor();
    ASSERT_TRUE(AnswerBox(question, IDYES));

    ASSERT_TRUE(WaitFor([&] { return ProgrammedBytes(run, traceBefore) > 0; }))
        << "the write did not start";
    EXPECT_NE(ShownCursor(), questionCursor) << "no wait cursor during the write";
    if (!row.keys.empty()) {
        ASSERT_TRUE(PressKeys(row.keys));
    }
    if (row.click != Click::None) {
        ASSERT_TRUE(ClickWithMouse(clicked, clickAt));
    }
    ASSERT_LT(ProgrammedBytes(run, traceBefore), BLOCK.length)
        << "the write was over before the input was in";

    HWND box = WaitBox(run);
    ASSERT_NE(box, nullptr);
    if (row.click != Click::None) {
        RECT r{};
        GetWindowRect(box, &r);
        ASSERT_TRUE(EqualRect(&r, &resultBoxRect)) << "the result box came up elsewhere this time";
    }
    const BoxInfo seen = ReadBox(box);
    EXPECT_EQ(seen.text, WRITE_FAILED.text) << Describe(seen);
    EXPECT_EQ(seen.caption, WRITE_FAILED.caption);
    EXPECT_EQ(seen.buttons, WRITE_FAILED.buttons);
    EXPECT_TRUE(seen.hasIcon);
    const size_t traceAtBox = ReadTrace(run.TracePath()).size();

    // The user's own Return, queued after the stale input: it closes the box
    // only if that did not.
    ASSERT_TRUE(IsWindow(box)) << "the result box closed unseen";
    ASSERT_TRUE(PressKeys({RETURN_KEY}));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); })) << "the box stayed after Return";
    ASSERT_TRUE(run.Running()) << "the program ended";
    // The dialog is back in its own loop, enabled: no other modal window is up.
    ASSERT_TRUE(WaitIdle(run.Dialog()));
    EXPECT_TRUE(IsWindowEnabled(run.Dialog())) << run.DescribeWindows();
    EXPECT_EQ(WindowsOfProcess(run.ProcessId()), std::vector<HWND>{run.Dialog()})
        << run.DescribeWindows();
    EXPECT_EQ(Text(run.Item(IDC_PATH)), path);
    EXPECT_EQ(Text(run.Item(IDC_LENGTH)), lengthField);
    EXPECT_EQ(Text(run.Item(IDC_DELAY)), delayField);
    EXPECT_EQ(ReadTrace(run.TracePath()).size(), traceAtBox)
        << "the board was touched after the box";
}

INSTANTIATE_TEST_SUITE_P(Rows, InputDuringWrite, ::testing::ValuesIn(INPUT_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cmd_test
