/*
 * Turns the results of reads, writes and comparisons into the text shown to the user. Both
 * printers go through PrintFirst for the leading lines and then add their own total; the other
 * functions return strings and leave the printing to the caller. Wording comes from Say, while hex
 * digits are formatted here, the same in any language. Nothing is kept between calls.
 */
#include "cli/report.h"

#include "core/checksum.h"
#include "text/messages.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

// A format with one conversion ignores b; text beyond 63 characters is cut.
std::string Format(const char *format, unsigned a, unsigned b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Ms(uint32_t us) {
    return Say(Msg::Milliseconds, DecimalText(us / 1000.0, 1));
}

} // namespace

namespace {

// The first differences, a line each; the expected byte of erase and blank is 0xFF.
void PrintFirst(std::ostream &out, const Comparison &comparison, bool erased) {
    const auto &d = comparison.differences;
    // Only the lines stop at the limit: with 37 differences 8 are listed, and the callers' totals
    // still say 37.
    for (size_t i = 0; i < d.size() && i < SHOWN_DIFFERENCES; ++i)
        out << (erased
                    ? Say(Msg::NotBlankLine, BlockAddress(d[i].address), Format("%02X", d[i].chip))
                    : Say(Msg::DifferenceLine, BlockAddress(d[i].address),
                          Format("%02X", d[i].expected), Format("%02X", d[i].chip)))
            << '\n';
}

} // namespace

void PrintDifferences(std::ostream &out, const Comparison &comparison, bool erase) {
    PrintFirst(out, comparison, erase);
    out << Say(Msg::DifferenceTotal, comparison.differences.size(), comparison.compared) << '\n';
}

void PrintNotBlank(std::ostream &out, const Comparison &comparison) {
    PrintFirst(out, comparison, true);
    out << Say(Msg::NotBlankTotal, comparison.differences.size(), comparison.compared) << '\n';
}

std::string FormatDuration(uint64_t us) {
    // Tenths are kept below 10 ms only: 4900 us is given as 4.9, 31000 us as 31.
    if (us >= 1000000)
        return Say(Msg::Seconds, DecimalText(static_cast<double>(us) / 1e6, 1));
    // a read of the whole chip takes a few milliseconds
    return Say(Msg::Milliseconds, DecimalText(static_cast<double>(us) / 1e3, us >= 10000 ? 0 : 1));
}

std::string BusySummary(const PollRecord &polled, bool pages) {
    // Without this return, front() and back() below would be undefined on an empty list.
    if (polled.busyUs.empty())
        return std::string();
    // A copy, since sorting would reorder the caller's record.
    std::vector<uint32_t> sorted = polled.busyUs;
    std::sort(sorted.begin(), sorted.end());
    // With an even count the median is the upper of the middle two: of four times, the third
    // smallest.
    std::string line = Say(pages ? Msg::BusyPerPage : Msg::BusyPerByte, Ms(sorted.front()),
                           Ms(sorted[sorted.size() / 2]), Ms(sorted.back()));
    if (polled.timedOut > 0)
        line += Say(Msg::NotDoneInDelay, polled.timedOut);
    return line;
}

std::string PageSummary(const WriteReport &report, bool pages) {
    if (!pages || report.pages.pages == 0)
        return std::string();
    std::string line = Say(Msg::PagesWritten, report.pages.pages);
    if (report.pages.mended > 0)
        line += Say(Msg::PagesMended, report.pages.mended);
    return line;
}

std::string BlockAddress(uint32_t address) {
    // Three digits at least, so addresses up to 0x7FF line up: 5 gives 0x005.
    return Format("0x%03X", address);
}

std::string PhaseLabel(TransferPhase phase) {
    switch (phase) {
    case TransferPhase::ReadBefore:
        return Say(Msg::LabelReadFirst);
    case TransferPhase::Program:
        return Say(Msg::LabelProgram);
    case TransferPhase::ReadBack:
        return Say(Msg::LabelReadBack);
    case TransferPhase::Read:
        break;
    }
    // Read lands here too, so every path returns a label.
    return Say(Msg::LabelRead);
}

std::string ChecksumLine(const std::vector<uint8_t> &bytes) {
    // The full line takes 29 characters and its terminator.
    char line[48];
    std::snprintf(line, sizeof line, "sum16 0x%04X crc32 0x%08X",
                  static_cast<unsigned>(Sum16(bytes.data(), bytes.size())),
                  static_cast<unsigned>(Crc32(bytes.data(), bytes.size())));
    return line;
}
