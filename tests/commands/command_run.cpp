/*
 * Drives one command of the dialog at a time and checks what it left behind: the boxes shown, the
 * port trace and the waits after programmed bytes. Start launches the program, the Set functions
 * fill in the fields, and a click returns an Outcome. That Outcome holds the whole trace along
 * with its length before the click and as each box came up, and these counts let the Expect
 * functions split the accesses around a box. The fixture's functions share one `run`, so Start
 * must succeed before the others are used.
 */
#include "tests/commands/command_run.h"

#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/dialog_access.h"
#include "ui/resource.h"

#include <windows.h>

#include <algorithm>

namespace cmd_test {

using namespace ui_test;

// ExpectBoxes compares these texts, captions and button lists for equality, so each must match the
// program's box to the letter.
const ExpectedBox PARAMS_FAULT = {
    "parameter fault", L"Недопустимые дополнительные параметры!", L"Ошибка", {IDOK}, IDOK, true};
const ExpectedBox FILE_SAVED = {
    "file saved", L"Данные успешно записаны в файл!", L"Программатор", {IDOK}, IDOK, false};
const ExpectedBox FILE_NOT_SAVED = {
    "file not saved", L"Ошибка записи в файл!", L"Программатор", {IDOK}, IDOK, true};
const ExpectedBox FILE_NOT_READ = {
    "file not read", L"Ошибка чтения файла!", L"Ошибка", {IDOK}, IDOK, true};
// The default button is No, so a Click without an `answer` declines the write; tests that want it
// done pass YesToTheQuestion.
const ExpectedBox WRITE_QUESTION = {"write question",
                                    L"Нажмите 'Да' для выполнения записи",
                                    L"Программатор",
                                    {IDYES, IDNO},
                                    IDNO,
                                    false};
const ExpectedBox WRITE_DONE = {
    "write done", L"Запись успешно завершена!", L"Программатор", {IDOK}, IDOK, false};
const ExpectedBox WRITE_FAILED = {
    "write failed", L"Ошибка записи!", L"Программатор", {IDOK}, IDOK, true};
const ExpectedBox DATA_MATCH = {"data match", L"Данные совпадают!", L"Программатор", {IDOK}, IDOK,
                                false};
const ExpectedBox COMPARE_FAILED = {
    "compare failed", L"Ошибка сравнения!", L"Программатор", {IDOK}, IDOK, true};

// True for a folder as well; a path whose attributes cannot be read counts as absent.
bool Exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Hex(uint32_t value) {
    wchar_t text[16];
    swprintf(text, 16, L"%X", value);
    return text;
}

std::vector<ChipAccess> Outcome::AccessesBeforeBox(size_t k) const {
    if (k >= traceAtBox.size())
        return {};
    return ChipAccesses({trace.begin(), trace.begin() + traceAtBox[k]}, traceBefore);
}

// Counts raw trace lines, not decoded chip accesses. If box k never came, the whole trace is
// counted, earlier lines included, so a test expecting 0 does not pass by accident on a trace that
// has lines.
size_t Outcome::AccessesAfterBox(size_t k) const {
    return k < traceAtBox.size() ? trace.size() - traceAtBox[k] : trace.size();
}

int YesToTheQuestion(const BoxInfo &box) {
    return box.text == WRITE_QUESTION.text ? IDYES : 0;
}

void ExpectBoxes(const Outcome &outcome, const std::vector<const ExpectedBox *> &expectedBoxes) {
    const CommandResult &result = outcome.result;
    ASSERT_TRUE(result.finished) << Describe(result);
    std::string expected;
    for (const ExpectedBox *want : expectedBoxes)
        expected += std::string(expected.empty() ? "" : ", ") + want->name;
    // Checked before the loop, which indexes both lists with the same i. A failed ASSERT leaves
    // only this function; the calling test goes on.
    ASSERT_EQ(result.boxes.size(), expectedBoxes.size())
        << "expected " << (expected.empty() ? "no box" : expected) << "; got " << Describe(result);
    for (size_t i = 0; i < expectedBoxes.size(); ++i) {
        const ExpectedBox &want = *expectedBoxes[i];
        const BoxInfo &box = result.boxes[i];
        SCOPED_TRACE(std::string("box ") + want.name + ": " + Describe(box));
        EXPECT_EQ(box.text, want.text);
        EXPECT_EQ(box.caption, want.caption);
        EXPECT_EQ(box.buttons, want.buttons);
        EXPECT_EQ(box.defaultButton, want.defaultButton);
        EXPECT_EQ(box.hasIcon, want.errorIcon);
        EXPECT_FALSE(box.ownerEnabled) << "a box of the dialog is modal";
        // The icon's kind is known only if the click asked for it; otherwise hasIcon above is the
        // whole check.
        if (i < result.icons.size()) {
            EXPECT_STREQ(Name(result.icons[i]),
                         Name(want.errorIcon ? BoxIcon::Error : BoxIcon::None));
        }
    }
}

bool CommandTest::Start(const Bytes &chip, const Environment &environment) {
    RunOptions options;
    options.chip = chip;
    options.environment = environment;
    if (!run.Start(options)) {
        ADD_FAILURE() << run.Error();
        return false;
    }
    return true;
}

// GoogleTest calls this after a failed ASSERT too, so the program is finished however the test
// ended.
void CommandTest::TearDown() {
    run.Finish();
}

// Reads the file anew at each call; an unreadable one gives empty bytes, which match no chip
// image.
Bytes CommandTest::Chip() const {
    return ReadBytes(run.ChipPath()).value_or(Bytes{});
}

void CommandTest::SetPath(const std::wstring &path) {
    EXPECT_TRUE(SetText(run.Item(IDC_PATH), path));
    EXPECT_EQ(Text(run.Item(IDC_PATH)), path);
}

void CommandTest::SetDelay(const std::wstring &text) {
    EXPECT_TRUE(SetText(run.Item(IDC_DELAY), text));
    EXPECT_EQ(Text(run.Item(IDC_DELAY)), text);
}

void CommandTest::SetBlock(const std::optional<Block> &block) {
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if ((CheckState(run.Item(IDC_EXTRA)) == BST_CHECKED) != block.has_value()) {
        const CommandResult tick = RunCommand(run, IDC_EXTRA);
        EXPECT_TRUE(tick.finished && tick.boxes.empty()) << Describe(tick);
    }
    EXPECT_EQ(CheckState(run.Item(IDC_EXTRA)), block ? BST_CHECKED : BST_UNCHECKED);
    if (!block)
        return;
    EXPECT_TRUE(SetText(run.Item(IDC_FILE_OFFSET), Hex(block->fileOffset)));
    EXPECT_TRUE(SetText(run.Item(IDC_CHIP_OFFSET), Hex(block->chipOffset)));
    EXPECT_TRUE(SetText(run.Item(IDC_LENGTH), Hex(block->length)));
}

Outcome CommandTest::Click(int id, BoxAnswer answer, bool readIcons) {
    Outcome outcome;
    outcome.traceBefore = ReadTrace(run.TracePath()).size();
    CommandOptions options;
    options.readIcons = readIcons;
    // While a box is up the program waits in its loop: every port access it
    // made before the box is in the trace.
    options.answer = [&](const BoxInfo &box) {
        // Must be noted before answering, since the program runs on once the box closes.
        outcome.traceAtBox.push_back(ReadTrace(run.TracePath()).size());
        return answer ? answer(box) : 0;
    };
    outcome.result = RunCommand(run, id, options);
    outcome.trace = ReadTrace(run.TracePath());
    return outcome;
}

Outcome CommandTest::ClickAndPressOnBox(int id, UINT virtualKey) {
    Outcome outcome;
    outcome.traceBefore = ReadTrace(run.TracePath()).size();
    DesktopLock lock(DesktopLock::Mode::Shared); // the box comes and goes
    PendingClick click(run.Item(id));
    if (!click.Started()) {
        outcome.result.error = "cannot click control " + std::to_string(id);
        return outcome;
    }
    // Handles a single box: a second would stay unanswered and the wait below would run out after
    // 15 seconds.
    if (HWND box = WaitBox(run)) {
        outcome.result.boxes.push_back(ReadBox(box));
        outcome.traceAtBox.push_back(ReadTrace(run.TracePath()).size());
        if (!AnswerBoxWithKey(box, virtualKey))
            outcome.result.error = "the box stayed";
    }
    outcome.result.finished = WaitFor([&] { return click.Done(); }, std::chrono::seconds(15));
    if (!outcome.result.finished && outcome.result.error.empty())
        outcome.result.error = "the command did not end; windows:\n" + run.DescribeWindows();
    outcome.trace = ReadTrace(run.TracePath());
    return outcome;
}

void ExpectNoWaitShorterThanTheDelay(const std::vector<ChipAccess> &programmed, uint32_t delayMs) {
    // Without this an empty list would pass, as the loop would check nothing.
    ASSERT_FALSE(programmed.empty());
    for (const ChipAccess &a : programmed)
        EXPECT_GE(a.waitUs, int64_t{delayMs} * 1000) << "after the byte at " << a.address;
}

void ExpectWaitsCloseToTheDelay(const std::vector<ChipAccess> &programmed, uint32_t delayMs) {
    ExpectNoWaitShorterThanTheDelay(programmed, delayMs);
    std::vector<int64_t> waits;
    for (const ChipAccess &a : programmed)
        waits.push_back(a.waitUs);
    // Sorts a copy; `programmed` keeps its order, which the first-to-last span below relies on.
    std::sort(waits.begin(), waits.end());
    const int64_t n = static_cast<int64_t>(waits.size());
    // The lower median: with four waits, three of them may be stretched.
    if (n >= 3) {
        EXPECT_LE(waits[(n - 1) / 2], (int64_t{delayMs} + 2) * 1000)
            << n << " waits of " << delayMs << " ms, " << waits.front() << " to " << waits.back()
            << " µs";
    }
    if (delayMs == 0)
        return; // no bytes x delay to hold the write against, only the board's own speed
    const int64_t wholeUs =
        static_cast<int64_t>(programmed.back().waitEndUs) - static_cast<int64_t>(programmed[0].us);
    // In microseconds: 8 bytes at 10 ms may take 88000 + 4000 + 20000 = 112000.
    EXPECT_LE(wholeUs, n * delayMs * 1100 + n * 500 + 20000)
        << "the whole write of " << n << " bytes at " << delayMs << " ms";
}

void ExpectChipReadBeforeBoxOnly(const Outcome &outcome, const Block &block) {
    const std::vector<ChipAccess> before = outcome.AccessesBeforeBox(0);
    // Order and count matter too: a block at 0x40 of length 8 must be read as 0x40 to 0x47, once
    // each.
    EXPECT_EQ(AddressesOf(before, ChipAccess::Read), Addresses(block.chipOffset, block.length))
        << Format(before);
    EXPECT_EQ(AddressesOf(before, ChipAccess::Program), std::vector<uint16_t>{});
    EXPECT_EQ(outcome.AccessesAfterBox(0), 0u);
}

} // namespace cmd_test
