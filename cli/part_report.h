// What the tool says about parts: the table of `x2816 chips`, the hint after a
// write that no byte took, and the board test's findings in words.
#pragma once

#include "core/board_test.h"
#include "core/chip_parts.h"
#include "core/transfer.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// One line a part, with a heading, fitted to a terminal of columns: the last
// column, the part's description, carries on under itself where it is too long.
void PrintChipParts(std::ostream &out, size_t columns);

// Whether the read-back of a write or erase that differs shows that not one
// programmed byte took: not one of those meant to change did. When the block
// was read first, those are the bytes the chip did not hold yet; else a byte
// that reads 0xFF proves nothing, as an erased chip holds that already.
bool NothingTook(const BlockImage &image, const WriteReport &report);
// Says so; for a part with SDP it names the unlock command.
std::string NothingTookHint(const ChipPart &part, uint32_t programmed);

// "data line D3 stuck at 0", "address lines A7 and A8 shorted", ...
std::string DescribeFinding(const BoardFinding &finding);

// The findings one a line (the first SHOWN_CELLS cells, then a count of the
// rest), then the verdict: "board test passed: ..." or "board test failed: ...".
// Returns true when the board passed.
constexpr size_t SHOWN_CELLS = 8;
bool PrintBoardTest(std::ostream &out, const BoardTestReport &report, bool quiet);
