// The harness against a stand-in program: the window tests rely on it telling
// the standard icons apart, listing the buttons and pressing the right one.
#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/message_box.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace ui_test {
namespace {

struct ProbeCase {
    const char *name;
    UINT type;
    BoxIcon icon;
    std::vector<int> buttons;
    int defaultButton;
};

void PrintTo(const ProbeCase &c, std::ostream *out) {
    *out << c.name;
}

class BoxProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(BoxProbe, ReadsTheBoxAndPressesItsButtons) {
    const ProbeCase &c = GetParam();
    ProgramRun run;
    RunOptions options;
    options.exe = WindowsPath(BOX_PROBE_EXE);
    options.caption = L"box probe";
    char type[16];
    snprintf(type, sizeof type, "%X", c.type);
    options.arguments = std::wstring(type, type + strlen(type));
    ASSERT_TRUE(run.Start(options)) << run.Error();

    DesktopLock lock(DesktopLock::Mode::Shared); // the box comes
    PostMessageW(run.Dialog(), WM_APP, 0, 0);
    HWND box = WaitBox(run);
    ASSERT_NE(box, nullptr);
    const BoxInfo info = ReadBox(box);
    EXPECT_EQ(info.owner, run.Dialog());
    EXPECT_FALSE(info.ownerEnabled);
    EXPECT_EQ(info.text, L"Текст пробы");
    EXPECT_EQ(info.caption, L"Ошибка") << "null caption: the platform's title in Russian";
    EXPECT_EQ(info.buttons, c.buttons);
    EXPECT_EQ(info.defaultButton, c.defaultButton);
    EXPECT_EQ(info.hasIcon, c.icon != BoxIcon::None);
    EXPECT_STREQ(Name(IconOf(box)), Name(c.icon));

    // A click on the first button (not the default one of the yes/no box), or
    // Enter on the only one.
    const int pressed = c.buttons.front();
    ASSERT_TRUE(c.buttons.size() > 1 ? AnswerBox(box, pressed) : AnswerBoxWithKey(box, VK_RETURN));
    EXPECT_EQ(run.WaitForExit(), static_cast<DWORD>(pressed));
}

INSTANTIATE_TEST_SUITE_P(
    Types, BoxProbe,
    ::testing::Values(ProbeCase{"Error", MB_ICONERROR, BoxIcon::Error, {IDOK}, IDOK},
                      ProbeCase{"Warning", MB_ICONWARNING, BoxIcon::Warning, {IDOK}, IDOK},
                      ProbeCase{
                          "Information", MB_ICONINFORMATION, BoxIcon::Information, {IDOK}, IDOK},
                      ProbeCase{"Plain", MB_OK, BoxIcon::None, {IDOK}, IDOK},
                      ProbeCase{"YesNoQuestion",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                BoxIcon::Question,
                                {IDYES, IDNO},
                                IDNO}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoxProbe, EnterOnTheDefaultButtonAnswersIt) {
    ProgramRun run;
    RunOptions options;
    options.exe = WindowsPath(BOX_PROBE_EXE);
    options.caption = L"box probe";
    options.arguments = L"124"; // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
    ASSERT_TRUE(run.Start(options)) << run.Error();
    DesktopLock lock(DesktopLock::Mode::Shared); // the box comes
    PostMessageW(run.Dialog(), WM_APP, 0, 0);
    HWND box = WaitBox(run);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(AnswerBoxWithKey(box, VK_RETURN));
    EXPECT_EQ(run.WaitForExit(), static_cast<DWORD>(IDNO));
}

// The end of every window test rests on this: a program that is gone by the
// test's end, here one that exits once its box is answered, fails the test.
TEST(ProgramRunEnd, AProgramThatEndedByItselfFailsTheTest) {
    ProgramRun run;
    RunOptions options;
    options.exe = WindowsPath(BOX_PROBE_EXE);
    options.caption = L"box probe";
    options.arguments = L"0"; // MB_OK
    ASSERT_TRUE(run.Start(options)) << run.Error();
    {
        DesktopLock lock(DesktopLock::Mode::Shared); // the box comes, the program goes
        PostMessageW(run.Dialog(), WM_APP, 0, 0);
        HWND box = WaitBox(run);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(AnswerBox(box, IDOK));
        ASSERT_TRUE(WaitFor([&] { return !run.Running(); }));
    }
    EXPECT_NONFATAL_FAILURE(run.Finish(), "the program ended by itself");
}

} // namespace
} // namespace ui_test
