// What the commands print: difference lines, the counts and the summaries.
#pragma once

#include "core/transfer.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Lines of differences shown before the total; the rest are only counted.
constexpr size_t SHOWN_DIFFERENCES = 8;

// "0x1A3: file 5A, chip FF" for the first ones, then "37 of 2048 bytes differ";
// erase, which has no file, says "0x1A3: expected FF, chip 5A".
void PrintDifferences(std::ostream &out, const Comparison &comparison, bool erase = false);
// blank's form: "0x1A3: expected FF, chip 5A" lines, then "37 of 2048 bytes are not 0xFF".
void PrintNotBlank(std::ostream &out, const Comparison &comparison);

// "20.6 s", or "31 ms" under a second
std::string FormatDuration(uint64_t us);
// "busy per byte min 4.9 ms, median 5.0 ms, max 5.1 ms" ("per page" for page
// writes); empty with nothing polled.
std::string BusySummary(const PollRecord &polled, bool pages = false);
// Page writes: "32 pages" and how many were mended after a stall; else empty.
std::string PageSummary(const WriteReport &report, bool pages);
// "0x1A3" for the block's start in summaries.
std::string BlockAddress(uint32_t address);

// The progress line's label of a transfer's phase: "read", "program", ...
std::string PhaseLabel(TransferPhase phase);
// checksum's line on stdout: "sum16 0x1234 crc32 0x89ABCDEF"; scripts read it,
// so it is the same in every language.
std::string ChecksumLine(const std::vector<uint8_t> &bytes);
