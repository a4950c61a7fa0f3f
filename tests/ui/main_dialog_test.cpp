// The program's start-up and its main dialog, driven from the test's process:
// the board's idle state, the template as it comes up on screen, the check
// box, the keys and the ways to end.
#include "tests/ui/harness/board_trace.h"
#include "tests/ui/harness/command.h"
#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"
#include "tests/ui/harness/screen_pixels.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ui_test {
namespace {

// ProgrammerInit: the four board registers loaded with their idle values, each
// through the control port's strobe (data, select, strobe, select).
const std::vector<PortStep> IDLE_BOARD = {
    {'W', 0x378, 0xC0}, {'W', 0x37A, 0x02}, {'W', 0x37A, 0x03}, {'W', 0x37A, 0x02},
    {'W', 0x378, 0xFF}, {'W', 0x37A, 0x00}, {'W', 0x37A, 0x01}, {'W', 0x37A, 0x00},
    {'W', 0x378, 0x08}, {'W', 0x37A, 0x06}, {'W', 0x37A, 0x07}, {'W', 0x37A, 0x06},
    {'W', 0x378, 0x00}, {'W', 0x37A, 0x04}, {'W', 0x37A, 0x05}, {'W', 0x37A, 0x04},
};

constexpr std::array<int, 6> EXTRA_CONTROLS = {IDC_FILE_OFFSET, IDC_FILE_OFFSET_LABEL,
                                               IDC_CHIP_OFFSET, IDC_CHIP_OFFSET_LABEL,
                                               IDC_LENGTH,      IDC_LENGTH_LABEL};

const std::wstring PARAMS_MESSAGE = L"Недопустимые дополнительные параметры!";
// The open-file dialog's own title under the users' locale.
const std::wstring OPEN_FILE_TITLE = L"Открыть";

std::string TraceNow(const ProgramRun &run) {
    return FormatSteps(Steps(ReadTrace(run.TracePath())));
}

class MainDialog : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(run.Start()) << run.Error(); }
    void TearDown() override { run.Finish(); }

    HWND Item(int id) const { return run.Item(id); }
    HWND Focus() const { return FocusOf(run.ThreadId()); }

    // A click on a control whose handling has ended, and that opened no box.
    void ClickAndExpectNoBox(int id) {
        const CommandResult result = RunCommand(run, id);
        EXPECT_TRUE(result.finished && result.boxes.empty()) << Describe(result);
    }

    // Tab on control `from`, with the dialog in front; the control that takes
    // the focus (from itself if none does). A step during which the dialog
    // lost the front is made again: the key may then have found no focus.
    HWND Tab(HWND from) {
        const ULONGLONG deadline = GetTickCount64() + WAIT_TIMEOUT_MS;
        do {
            if (!FocusInFront(run.Dialog(), from))
                return nullptr;
            PressKey(from, VK_TAB);
            if (!WaitFor([&] { return Focus() != from; }))
                return from;
            if (!WaitIdle(run.Dialog()))
                return nullptr;
            HWND to = Focus();
            if (GetForegroundWindow() == run.Dialog() && to && IsChild(run.Dialog(), to))
                return to;
        } while (GetTickCount64() < deadline);
        ADD_FAILURE() << "the dialog did not stay in front for one Tab from "
                      << DescribeControl(from);
        return nullptr;
    }
    // Tabs from control `from` on, count times; the ids of the controls that take the focus.
    std::vector<int> Tabs(HWND from, int count) {
        std::vector<int> order;
        for (int i = 0; i < count && from; ++i) {
            from = Tab(from);
            order.push_back(GetDlgCtrlID(from));
        }
        return order;
    }

    std::unique_ptr<DesktopLock> focusLock; // see MainDialogFocus
    ProgramRun run;
};

// Tests that follow the focus hold the desktop lock exclusively from before
// the start to the end, so that no other test moves the activation meanwhile.
class MainDialogFocus : public MainDialog {
  protected:
    void SetUp() override {
        focusLock = std::make_unique<DesktopLock>(DesktopLock::Mode::Exclusive);
        MainDialog::SetUp();
    }
};

TEST_F(MainDialog, IdlesTheBoardOnceBeforeTheDialogIsShown) {
    BoardTrace trace(run.TracePath());
    EXPECT_EQ(FormatSteps(Steps(trace.ReadNew())), FormatSteps(IDLE_BOARD));
    // Before any window at all: the simulated board notes where the process's
    // first window was created, and all sixteen writes come before that.
    std::vector<size_t> windowAt;
    std::string notes;
    for (const TraceNote &note : trace.Notes()) {
        notes += "\n  after " + std::to_string(note.at) + " accesses: " + note.text;
        if (note.text == "# first window")
            windowAt.push_back(note.at);
    }
    EXPECT_EQ(windowAt, std::vector<size_t>{IDLE_BOARD.size()}) << "the trace's notes:" << notes;
}

TEST_F(MainDialog, DialogWindowIsTheTemplatesOne) {
    HWND dialog = run.Dialog();
    EXPECT_EQ(ClassName(dialog), L"#32770");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    EXPECT_EQ(GetAncestor(dialog, GA_PARENT), GetDesktopWindow()) << "a top-level window";
    // At run time the platform adds WS_CLIPSIBLINGS to every top-level window
    // and DS_3DLOOK to every dialog, WS_EX_WINDOWEDGE for the caption and
    // WS_EX_CONTROLPARENT for the dialog manager.
    EXPECT_EQ(Style(dialog) & ~(WS_CLIPSIBLINGS | DS_3DLOOK), 0x10C80840u)
        << std::hex << Style(dialog);
    EXPECT_EQ(ExStyle(dialog) & ~(WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT), 0u)
        << std::hex << ExStyle(dialog);

    const std::optional<TemplateFont> font = DialogTemplateFont(ProgramExe(), IDD_MAIN);
    ASSERT_TRUE(font.has_value()) << "no dialog 1000 with DS_SETFONT in the exe";
    EXPECT_EQ(font->face, L"MS Sans Serif");
    EXPECT_EQ(font->points, 8);
    // The size on screen in that font's dialog units.
    const DialogUnitScale scale = ScaleForFont(L"MS Sans Serif", 8);
    ASSERT_GT(scale.x1000, 0);
    const SIZE size = ClientSizeInDialogUnits(dialog, scale);
    EXPECT_NEAR(size.cx, 271, 1);
    EXPECT_NEAR(size.cy, 110, 1);
}

TEST_F(MainDialog, TitleBarShowsTheProgramsIcon) {
    // Under Wine, WM_GETICON from another process answers null for either
    // size even where the icon is set, so the icon is looked for on screen:
    // the exe's icon group 30, at the small icon size, as the title bar draws
    // it whether it was loaded at that size or at the large one. Whether a
    // large icon is set as well cannot be seen from here.
    HMODULE exe = LoadLibraryExW(ProgramExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HICON large = LoadIconW(exe, MAKEINTRESOURCEW(IDI_MAIN));
    ASSERT_NE(large, nullptr) << "no icon group 30 in the exe";
    HICON small = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
    EXPECT_TRUE(TitleBarShowsIcon(run.Dialog(), {large, small}));
    FreeLibrary(exe);
}

struct ExpectedControl {
    int id;
    const wchar_t *className;
    const wchar_t *text;
    DWORD style;
    DWORD exStyle;
    int x, y, w, h; // dialog units
};

// The template's controls, in creation order, which is the tab order.
constexpr ExpectedControl CONTROLS[] = {
    {1001, L"Edit", L"", 0x50010080, 0x200, 8, 9, 195, 13},
    {2, L"Button", L"Выход", 0x50010000, 0, 208, 90, 53, 13},
    {1, L"Button", L"Файл", 0x50010001, 0, 208, 9, 53, 13},
    {1005, L"Button", L"Писать", 0x50010000, 0, 208, 42, 53, 13},
    {1006, L"Button", L"Читать", 0x50010000, 0, 208, 26, 53, 13},
    {1007, L"Button", L"Дополнительные параметры", 0x50010003, 0, 8, 42, 122, 12},
    {1008, L"Button", L"Сравнить", 0x50010000, 0, 208, 58, 53, 13},
    {1010, L"Edit", L"0", 0x4001008A, 0x200, 8, 58, 37, 12},
    {1011, L"Static", L"h - Смещение в файле", 0x40000000, 0, 47, 60, 81, 10},
    {1012, L"Edit", L"0", 0x4001008A, 0x200, 8, 74, 37, 12},
    {1013, L"Static", L"h - Смещение в ПЗУ", 0x40000000, 0, 47, 76, 81, 10},
    {1014, L"Edit", L"0", 0x4001008A, 0x200, 8, 90, 37, 12},
    {1016, L"Static", L"h - Длина блока", 0x40000000, 0, 47, 92, 81, 10},
    {1019, L"Edit", L"10", 0x50012082, 0x200, 8, 26, 21, 12},
    {1020, L"Static", L"мс", 0x50000000, 0, 31, 28, 14, 10},
};

TEST_F(MainDialog, ControlsAreTheTemplatesInItsOrder) {
    const std::vector<HWND> children = Children(run.Dialog());
    ASSERT_EQ(children.size(), std::size(CONTROLS));
    const DialogUnitScale scale = ScaleForFont(L"MS Sans Serif", 8);
    ASSERT_GT(scale.x1000, 0);
    for (size_t i = 0; i < children.size(); ++i) {
        const ExpectedControl &want = CONTROLS[i];
        HWND control = children[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1) + ": " + DescribeControl(control));
        EXPECT_EQ(GetDlgCtrlID(control), want.id);
        EXPECT_EQ(CompareStringOrdinal(ClassName(control).c_str(), -1, want.className, -1, TRUE),
                  CSTR_EQUAL)
            << Utf8(ClassName(control));
        EXPECT_EQ(Text(control), want.text);
        // The live style is the template's: Wine adds no bits to these controls,
        // and at start the default button is still the template's "Файл".
        EXPECT_EQ(Style(control), want.style) << std::hex << Style(control);
        // The dialog manager creates every control with WS_EX_NOPARENTNOTIFY.
        EXPECT_EQ(ExStyle(control) & ~WS_EX_NOPARENTNOTIFY, want.exStyle)
            << std::hex << ExStyle(control);
        const RECT r = RectInDialogUnits(run.Dialog(), control, scale);
        EXPECT_NEAR(r.left, want.x, 1);
        EXPECT_NEAR(r.top, want.y, 1);
        EXPECT_NEAR(r.right - r.left, want.w, 1);
        EXPECT_NEAR(r.bottom - r.top, want.h, 1);
    }
}

TEST_F(MainDialogFocus, StartsWithTheFocusInThePathFieldAndTheBoxUnticked) {
    EXPECT_EQ(Focus(), Item(IDC_PATH)) << DescribeControl(Focus());
    EXPECT_EQ(CheckState(Item(IDC_EXTRA)), BST_UNCHECKED);
    for (int id : EXTRA_CONTROLS)
        EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
}

TEST_F(MainDialogFocus, TabRunsInTheTemplatesOrderOverTheShownControls) {
    EXPECT_EQ(Tabs(Item(IDC_PATH), 8),
              (std::vector<int>{IDCANCEL, IDOK, IDC_WRITE, IDC_READ, IDC_EXTRA, IDC_COMPARE,
                                IDC_DELAY, IDC_PATH}));

    ClickAndExpectNoBox(IDC_EXTRA);
    EXPECT_EQ(
        Tabs(Item(IDC_PATH), 11),
        (std::vector<int>{IDCANCEL, IDOK, IDC_WRITE, IDC_READ, IDC_EXTRA, IDC_COMPARE,
                          IDC_FILE_OFFSET, IDC_CHIP_OFFSET, IDC_LENGTH, IDC_DELAY, IDC_PATH}));
}

TEST_F(MainDialog, TheBoxShowsAndHidesTheSixExtraControlsAndTheirTextsStay) {
    auto expectShown = [&](bool shown) {
        EXPECT_EQ(CheckState(Item(IDC_EXTRA)), shown ? BST_CHECKED : BST_UNCHECKED);
        for (int id : EXTRA_CONTROLS)
            EXPECT_EQ(IsWindowVisible(Item(id)) != FALSE, shown) << id;
        EXPECT_TRUE(IsWindowVisible(Item(IDC_DELAY)));
        EXPECT_TRUE(IsWindowVisible(Item(IDC_DELAY_LABEL)));
    };

    ClickAndExpectNoBox(IDC_EXTRA);
    expectShown(true);

    // Typed letters arrive as capitals (ES_UPPERCASE).
    ASSERT_TRUE(SetText(Item(IDC_FILE_OFFSET), L"12"));
    Send(Item(IDC_CHIP_OFFSET), EM_SETSEL, 0, -1);
    TypeText(Item(IDC_CHIP_OFFSET), L"7fe");
    EXPECT_TRUE(WaitFor([&] { return Text(Item(IDC_CHIP_OFFSET)) == L"7FE"; }))
        << Utf8(Text(Item(IDC_CHIP_OFFSET)));
    ASSERT_TRUE(SetText(Item(IDC_LENGTH), L"2A"));

    ClickAndExpectNoBox(IDC_EXTRA);
    expectShown(false);
    ClickAndExpectNoBox(IDC_EXTRA);
    expectShown(true);
    EXPECT_EQ(Text(Item(IDC_FILE_OFFSET)), L"12");
    EXPECT_EQ(Text(Item(IDC_CHIP_OFFSET)), L"7FE");
    EXPECT_EQ(Text(Item(IDC_LENGTH)), L"2A");
}

TEST_F(MainDialog, TypingIntoTheFieldsStartsNoCommand) {
    // Ticked, with the length still 0: a transfer command started by mistake
    // would show the parameter message.
    ClickAndExpectNoBox(IDC_EXTRA);
    const struct {
        int id;
        const wchar_t *typed;
        const wchar_t *shown;
    } fields[] = {
        {IDC_PATH, L"C:\\образ.bin", L"C:\\образ.bin"},
        {IDC_DELAY, L"25", L"25"},
        {IDC_FILE_OFFSET, L"1f", L"1F"},
        {IDC_CHIP_OFFSET, L"7ff", L"7FF"},
        {IDC_LENGTH, L"0", L"0"},
    };
    for (const auto &field : fields) {
        HWND edit = Item(field.id);
        ASSERT_TRUE(FocusControl(run.Dialog(), edit));
        Send(edit, EM_SETSEL, 0, -1);
        TypeText(edit, field.typed);
        // The text is complete only once the last character has been handled,
        // with anything it might have started.
        EXPECT_TRUE(WaitFor([&] { return Text(edit) == field.shown; }))
            << field.id << ": " << Utf8(Text(edit));
        ASSERT_TRUE(SetText(edit, field.shown));
    }
    EXPECT_EQ(FindBox(run.ProcessId(), run.Dialog()), nullptr) << run.DescribeWindows();
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(TraceNow(run), FormatSteps(IDLE_BOARD));
}

TEST_F(MainDialogFocus, EnterInAFieldOrOnTheBoxActsAsTheFileButton) {
    // Ticked with length 0: Enter taken as a transfer command would show the
    // parameter message. Enter goes to the default push button, and that is
    // "Файл" while the focus is on no push button: the open-file dialog.
    ClickAndExpectNoBox(IDC_EXTRA);
    for (int id : {IDC_PATH, IDC_DELAY, IDC_EXTRA, IDC_LENGTH}) {
        SCOPED_TRACE(DescribeControl(Item(id)));
        ASSERT_TRUE(FocusInFront(run.Dialog(), Item(id)));
        EXPECT_EQ(Style(Item(IDOK)) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
        PressKey(Item(id), VK_RETURN);
        HWND opened = WaitBox(run);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(ReadBox(opened).caption, OPEN_FILE_TITLE) << Describe(ReadBox(opened));
        ASSERT_TRUE(AnswerBox(opened, IDCANCEL));
    }
    EXPECT_EQ(Text(Item(IDC_PATH)), L"");
    EXPECT_EQ(TraceNow(run), FormatSteps(IDLE_BOARD));
}

TEST_F(MainDialogFocus, EnterOnATransferButtonRunsThatCommand) {
    // Ticked with length 0: each transfer command answers with the parameter message.
    ClickAndExpectNoBox(IDC_EXTRA);
    for (int id : {IDC_READ, IDC_WRITE, IDC_COMPARE}) {
        SCOPED_TRACE(DescribeControl(Item(id)));
        ASSERT_TRUE(FocusInFront(run.Dialog(), Item(id)));
        PressKey(Item(id), VK_RETURN);
        HWND box = WaitBox(run);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ReadBox(box).text, PARAMS_MESSAGE);
        ASSERT_TRUE(AnswerBox(box, IDOK));
    }
}

struct EndingCase {
    const char *name;
    std::function<bool(ProgramRun &)> end;
};

void PrintTo(const EndingCase &c, std::ostream *out) {
    *out << c.name;
}

class MainDialogEnds : public ::testing::TestWithParam<EndingCase> {};

TEST_P(MainDialogEnds, WithExitCode0AndNoFurtherBoardAccess) {
    ProgramRun run;
    ASSERT_TRUE(run.Start()) << run.Error();
    DesktopLock lock(DesktopLock::Mode::Shared); // the dialog goes, and the activation with it
    ASSERT_TRUE(GetParam().end(run));
    EXPECT_EQ(run.WaitForExit(), 0u) << run.DescribeWindows();
    EXPECT_EQ(TraceNow(run), FormatSteps(IDLE_BOARD));
}

INSTANTIATE_TEST_SUITE_P(Ways, MainDialogEnds,
                         ::testing::Values(EndingCase{"ExitButton",
                                                      [](ProgramRun &run) {
                                                          PostClick(run.Item(IDCANCEL));
                                                          return true;
                                                      }},
                                           EndingCase{"EscInThePathField",
                                                      [](ProgramRun &run) {
                                                          PressKey(run.Item(IDC_PATH), VK_ESCAPE);
                                                          return true;
                                                      }},
                                           EndingCase{"CloseBox",
                                                      [](ProgramRun &run) {
                                                          return ClickCloseBox(run.Dialog());
                                                      }},
                                           EndingCase{"AltF4",
                                                      [](ProgramRun &run) {
                                                          PressAltF4(run.Item(IDC_PATH));
                                                          return true;
                                                      }},
                                           EndingCase{"SystemMenuClose",
                                                      [](ProgramRun &run) {
                                                          ChooseSystemMenuClose(run.Dialog());
                                                          return true;
                                                      }}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ui_test
