// A run of the program with a chip image and the image files around it: the
// fixture of the command tests. A test starts the program on a chip, puts
// files into the run's folder, sets the dialog's fields, clicks a command and
// looks at what it showed, what the board trace holds and what the files hold.
#pragma once

#include "tests/support/pattern.h"
#include "tests/support/wire_decoder.h"
#include "tests/ui/harness/board_trace.h"
#include "tests/ui/harness/command.h"
#include "tests/ui/harness/file_bytes.h"
#include "tests/ui/harness/message_box.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cmd_test {

using wire::Addresses;
using wire::AddressesOf;
using wire::ChipAccess;
using wire::ChipAccesses;
using wire::Format;

using ui_test::Bytes;
using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

constexpr uint32_t CHIP_BYTES = 0x800;

using ui_test::ReadBytes;
using ui_test::WriteBytes;
bool Exists(const std::wstring &path);

// What one of the program's boxes shows.
struct ExpectedBox {
    const char *name;
    std::wstring text;
    std::wstring caption;
    std::vector<int> buttons;
    int defaultButton;
    bool errorIcon; // otherwise no icon at all
};
// The dialog's message boxes, by what they say.
extern const ExpectedBox PARAMS_FAULT, FILE_SAVED, FILE_NOT_SAVED, FILE_NOT_READ, WRITE_QUESTION,
    WRITE_DONE, WRITE_FAILED, DATA_MATCH, COMPARE_FAILED;

// The extra parameters, typed into the three hex fields with the box ticked.
struct Block {
    uint32_t fileOffset, chipOffset, length;
};
std::wstring Hex(uint32_t value); // uppercase, no leading zeros

// What a command did, seen from outside.
struct Outcome {
    ui_test::CommandResult result;
    size_t traceBefore = 0;                 // trace lines before the click
    std::vector<size_t> traceAtBox;         // trace lines while each box was up
    std::vector<ui_test::PortAccess> trace; // the whole trace after the command

    std::vector<ChipAccess> Accesses() const { return ChipAccesses(trace, traceBefore); }
    // The chip accesses made before box k came up.
    std::vector<ChipAccess> AccessesBeforeBox(size_t k) const;
    // Port accesses after box k came up.
    size_t AccessesAfterBox(size_t k) const;
};

// Answers Write's question with Yes, any other box with its default button.
int YesToTheQuestion(const ui_test::BoxInfo &box);

// The boxes of the outcome, in order, each against its want; the icon's kind
// too where the outcome read it.
void ExpectBoxes(const Outcome &outcome, const std::vector<const ExpectedBox *> &expectedBoxes);

// The waits after the programmed bytes against the delay: none shorter.
void ExpectNoWaitShorterThanTheDelay(const std::vector<ChipAccess> &programmed, uint32_t delayMs);

// The waits after the programmed bytes (in the order programmed) against the
// delay: none shorter; from three bytes on, the median within 2 ms of it; and
// with a delay, the whole write, from the first write strobe to the end of
// the last wait, within 10 % of bytes x delay plus half a millisecond a byte
// and 20 ms. That leaves room for a loaded machine (not for one whose every
// core is taken: there a yield gives the core away for a whole time slice,
// and the program's waits do run long); waits of delay + 4 ms fail the
// median, and from a dozen bytes at 10 ms the whole write too. Upper bounds
// on Wine's timer: for *WallClock* suites only, which run alone.
void ExpectWaitsCloseToTheDelay(const std::vector<ChipAccess> &programmed, uint32_t delayMs);

// Read's order: the whole block read from the chip before its (first) box,
// nothing programmed, and no port access after the box.
void ExpectChipReadBeforeBoxOnly(const Outcome &outcome, const Block &block);

class CommandTest : public ::testing::Test {
  protected:
    // Starts the program on a chip holding `chip` (2048 bytes) with extra X2816SIM_* settings.
    bool Start(const Bytes &chip, const Environment &environment = {});
    void TearDown() override;

    std::wstring File(const std::wstring &name) const { return run.Folder() + L"\\" + name; }
    Bytes Chip() const;

    void SetPath(const std::wstring &path);
    void SetDelay(const std::wstring &text);
    // Ticks the box and fills the three fields, or clears it for the whole chip.
    void SetBlock(const std::optional<Block> &block);

    // Clicks the command's button and follows it to its end, answering each
    // box with `answer` (default: the box's default button).
    Outcome Click(int id, ui_test::BoxAnswer answer = {}, bool readIcons = false);
    // The same for a command that opens one box, answered with a key on it.
    Outcome ClickAndPressOnBox(int id, UINT virtualKey);

    ui_test::ProgramRun run;
};

template <class Param>
class CommandTestWithParam : public CommandTest, public ::testing::WithParamInterface<Param> {};

} // namespace cmd_test
