// The extra transfer parameters as each transfer command checks them first:
// the three hexadecimal fields while the box is ticked, nothing while it is not.
// One program run takes a whole table: set the fields, click, look at what
// the command showed, answer it, next row.
#include "driver/chip_cycles.h"
#include "tests/support/wire_decoder.h"
#include "tests/ui/harness/board_trace.h"
#include "tests/ui/harness/command.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>

namespace ui_test {
namespace {

const std::wstring PARAMS_MESSAGE = L"Недопустимые дополнительные параметры!";
// A null caption: the platform's own title, in Russian under the users' locale.
const std::wstring DEFAULT_TITLE = L"Ошибка";

struct TransferCommand {
    const char *name;
    int id;
    // What the command shows once past its parameters, with the path field
    // empty as it stays here: Read reads the chip and cannot store it, Write
    // and Compare cannot read the file.
    const wchar_t *followOn;
};

const wchar_t *const NOT_STORED = L"Ошибка записи в файл!";
const wchar_t *const FILE_NOT_READ = L"Ошибка чтения файла!";

void PrintTo(const TransferCommand &command, std::ostream *out) {
    *out << command.name;
}

struct FieldsRow {
    const wchar_t *fileOffset;
    const wchar_t *chipOffset;
    const wchar_t *length;
    bool accepted;
    bool lookAtIcon = false; // also tell the message's icon (slower)
};

// Ticked: file offset 1-6 hex digits; chip offset + length within the 0x800
// bytes of the chip; length at least 1.
const FieldsRow TICKED_ROWS[] = {
    {L"0", L"0", L"800", true},
    {L"0", L"0", L"801", false},
    {L"0", L"7FF", L"1", true},
    {L"0", L"800", L"1", false},
    {L"0", L"400", L"400", true},
    {L"0", L"400", L"401", false},
    {L"0", L"1", L"7FF", true},
    {L"0", L"1", L"800", false},
    {L"0", L"FFFFFF", L"1", false},
    {L"0", L"0", L"FFFFFF", false},
    {L"0", L"0", L"1", true},
    {L"FFFFFF", L"0", L"800", true},
    {L"1000000", L"0", L"800", false}, // seven digits
    {L"ABCDEF", L"0", L"800", true},
    {L"0", L"0", L"000800", true}, // leading zeros count among the six
    {L"0", L"0", L"0000800", false},
    {L"0", L"000800", L"1", false},   // 0x800 + 1
    {L"ff", L"0", L"1", false, true}, // lower case
    {L"0", L"7fF", L"1", false},
    {L"0", L"0", L"a", false},
    {L" 1", L"0", L"1", false}, // leading space
    {L"1 ", L"0", L"1", false}, // trailing space
    {L"0x1", L"0", L"1", false},
    {L"1h", L"0", L"1", false},
    {L"1H", L"0", L"1", false},
    {L"+1", L"0", L"1", false},
    {L"-1", L"0", L"1", false},
    {L"1А", L"0", L"1", false}, // Cyrillic А (0xC0 in code page 1251)
    {L"0", L"Б", L"1", false},
    {L"/", L"0", L"1", false}, // the neighbours of the digits 0-9 and A-F
    {L":", L"0", L"1", false},
    {L"@", L"0", L"1", false},
    {L"G", L"0", L"1", false},
    {L"", L"0", L"1", false}, // empty fields
    {L"0", L"", L"1", false},
    {L"0", L"0", L"", false},
    {L"x", L"y", L"z", false}, // all three bad: still one message
    {L"x", L"0", L"0", false}, // bad file offset and length 0: one message
    {L"0", L"0", L"0", false},
};

// Unticked: the fields are not read, whatever they hold.
const FieldsRow UNTICKED_ROWS[] = {
    {L"0", L"0", L"0", true},
    {L"", L"", L"", true},
    {L"x", L"800", L"1000000", true},
    {L"ff", L" 1", L"-1", true},
};

// Wine's edit control turns a WM_SETTEXT into capitals as well in an
// ES_UPPERCASE field, so the style is lifted while the text goes in: lower
// case must still be refused by the parse itself.
bool SetTextAsIs(HWND edit, const std::wstring &text) {
    const DWORD style = Style(edit);
    SetWindowLongW(edit, GWL_STYLE, static_cast<LONG>(style & ~ES_UPPERCASE));
    const bool set = SetText(edit, text);
    SetWindowLongW(edit, GWL_STYLE, static_cast<LONG>(style));
    return set && Style(edit) == style;
}

std::string RowName(const FieldsRow &row) {
    return "file offset \"" + Utf8(row.fileOffset) + "\", chip offset \"" + Utf8(row.chipOffset) +
           "\", length \"" + Utf8(row.length) + "\"";
}

class TransferParams : public ::testing::TestWithParam<TransferCommand> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.Start()) << run.Error();
        trace.emplace(run.TracePath());
    }
    void TearDown() override { run.Finish(); }

    HWND Item(int id) const { return run.Item(id); }

    void SetFields(const FieldsRow &row) {
        ASSERT_TRUE(SetTextAsIs(Item(IDC_FILE_OFFSET), row.fileOffset));
        ASSERT_TRUE(SetTextAsIs(Item(IDC_CHIP_OFFSET), row.chipOffset));
        ASSERT_TRUE(SetTextAsIs(Item(IDC_LENGTH), row.length));
        ASSERT_EQ(Text(Item(IDC_FILE_OFFSET)), row.fileOffset);
        ASSERT_EQ(Text(Item(IDC_CHIP_OFFSET)), row.chipOffset);
        ASSERT_EQ(Text(Item(IDC_LENGTH)), row.length);
    }

    void TickBox() {
        const CommandResult tick = RunCommand(run, IDC_EXTRA);
        ASSERT_TRUE(tick.finished && tick.boxes.empty()) << Describe(tick);
        ASSERT_EQ(CheckState(Item(IDC_EXTRA)), BST_CHECKED);
    }

    // Runs the command on the fields as they stand and checks what it showed:
    // an accepted row goes on to the command's own next step (Read takes the
    // block from the chip); a refused one shows exactly one message, the
    // parameter one, and touches neither the board nor the fields.
    void ExpectCommandOutcome(const FieldsRow &row) {
        trace->ReadNew(); // what earlier commands did
        const bool ticked = CheckState(Item(IDC_EXTRA)) == BST_CHECKED;
        CommandOptions options;
        options.readIcons = row.lookAtIcon;
        const CommandResult result = RunCommand(run, GetParam().id, options);
        ASSERT_TRUE(result.finished) << Describe(result);

        if (row.accepted) {
            ASSERT_EQ(result.boxes.size(), 1u) << Describe(result);
            EXPECT_EQ(result.boxes[0].text, GetParam().followOn) << Describe(result);
            const std::vector<PortAccess> touched = trace->ReadNew();
            std::vector<uint16_t> expected;
            if (GetParam().id == IDC_READ)
                expected = ticked ? wire::Addresses(static_cast<uint16_t>(
                                                        std::wcstoul(row.chipOffset, nullptr, 16)),
                                                    std::wcstoul(row.length, nullptr, 16))
                                  : wire::Addresses(0, CHIP_SIZE);
            EXPECT_EQ(wire::AddressesOf(wire::ChipAccesses(touched), wire::ChipAccess::Read),
                      expected)
                << "chip bytes read";
            return;
        }
        ASSERT_EQ(result.boxes.size(), 1u) << Describe(result);
        const BoxInfo &box = result.boxes[0];
        EXPECT_EQ(box.text, PARAMS_MESSAGE);
        EXPECT_EQ(box.caption, DEFAULT_TITLE);
        EXPECT_EQ(box.owner, run.Dialog());
        EXPECT_FALSE(box.ownerEnabled) << "a modal box disables the dialog";
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(box.defaultButton, IDOK);
        EXPECT_TRUE(box.hasIcon);
        if (row.lookAtIcon) {
            EXPECT_STREQ(Name(result.icons.at(0)), Name(BoxIcon::Error));
        }

        const std::vector<PortAccess> touched = trace->ReadNew();
        EXPECT_TRUE(touched.empty()) << "the board was touched: " << FormatSteps(Steps(touched));
        EXPECT_EQ(Text(Item(IDC_FILE_OFFSET)), row.fileOffset);
        EXPECT_EQ(Text(Item(IDC_CHIP_OFFSET)), row.chipOffset);
        EXPECT_EQ(Text(Item(IDC_LENGTH)), row.length);
        EXPECT_EQ(CheckState(Item(IDC_EXTRA)), BST_CHECKED);
    }

    ProgramRun run;
    std::optional<BoardTrace> trace; // once the run has its folder
};

TEST_P(TransferParams, TickedFieldsAreHexDigitsThatFitTheChip) {
    TickBox();
    {
        // The fields as the dialog starts: all "0", so the length is 0.
        SCOPED_TRACE("initial fields");
        ExpectCommandOutcome({L"0", L"0", L"0", false, true});
    }
    for (const FieldsRow &row : TICKED_ROWS) {
        SCOPED_TRACE(RowName(row));
        SetFields(row);
        ExpectCommandOutcome(row);
    }
    EXPECT_TRUE(run.Running());
}

TEST_P(TransferParams, UntickedFieldsAreNotRead) {
    for (const FieldsRow &row : UNTICKED_ROWS) {
        SCOPED_TRACE(RowName(row));
        SetFields(row);
        ExpectCommandOutcome(row);
    }
    // Ticked and cleared again: the fields hidden, and again not read.
    TickBox();
    ASSERT_TRUE(RunCommand(run, IDC_EXTRA).finished);
    ASSERT_EQ(CheckState(Item(IDC_EXTRA)), BST_UNCHECKED);
    SetFields(UNTICKED_ROWS[2]);
    ExpectCommandOutcome(UNTICKED_ROWS[2]);
}

INSTANTIATE_TEST_SUITE_P(Commands, TransferParams,
                         ::testing::Values(TransferCommand{"Read", IDC_READ, NOT_STORED},
                                           TransferCommand{"Write", IDC_WRITE, FILE_NOT_READ},
                                           TransferCommand{"Compare", IDC_COMPARE, FILE_NOT_READ}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ui_test
