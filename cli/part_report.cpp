/*
 * Puts part data and test results into words through Say, so columns are measured with LineWidth
 * on the finished text instead of being fixed. The part table is collected in full before any of
 * it is printed, because a column's width depends on its longest cell. For a write that failed its
 * read-back, NothingTook makes the judgement and NothingTookHint only words it, checking nothing
 * itself. Board test findings go one by one through DescribeFinding, and PrintBoardTest adds a
 * verdict that it also returns.
 */
#include "cli/part_report.h"

#include "cli/progress.h"
#include "text/messages.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

// Only whole milliseconds are shown as such, so nothing is rounded away: 10000 gives 10 ms, while
// 1500 stays 1500 microseconds.
std::string Duration(uint32_t us) {
    if (us % 1000 == 0)
        return Say(Msg::Milliseconds, us / 1000);
    return Say(Msg::Microseconds, us);
}

// "D3", "A7 and A8", "A3, A5 and A7"
std::string Lines(char prefix, const std::vector<uint8_t> &lines) {
    // The list must not be empty, since back() is read below. The loop leaves the last entry out
    // of head, because the final joint is worded by the ListAnd message.
    std::string head;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        head += (head.empty() ? "" : ", ") + (prefix + std::to_string(lines[i]));
    const std::string last = prefix + std::to_string(lines.back());
    return head.empty() ? last : Say(Msg::ListAnd, head, last);
}

// text cut at spaces into lines of at most width characters (a longer word
// stands alone).
std::vector<std::string> Wrapped(const std::string &text, size_t width) {
    // Starting with one empty line means the result has an entry even for empty text;
    // PrintChipParts reads entry 0 unchecked.
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        const size_t space = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, space - start);
        // The 1 is the joining space. At width 12, "page write" takes 10 and fits; adding "mode"
        // would make 15, so it opens a new line. The empty() test keeps an overlong first word
        // from leaving a blank line above it.
        if (!lines.back().empty() && LineWidth(lines.back()) + 1 + LineWidth(word) > width)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
        start = space + 1;
    }
    return lines;
}

std::string Description(const ChipPart &p) {
    // Compared by address and tested first, so the default entry gets the generic wording whatever
    // its kind or SDP flag.
    if (&p == &DefaultChipPart())
        return Say(Msg::PartDefault, Say(Msg::PartGeneric, p.description));
    if (p.kind == PartKind::Ram)
        return Say(Msg::PartRam, p.description);
    if (p.sdp)
        return Say(Msg::PartWithSdp, p.description);
    return p.description;
}

} // namespace

void PrintChipParts(std::ostream &out, size_t columns) {
    std::vector<std::vector<std::string>> rows(1);
    // One message holds the column names, split at '|'. It must yield seven, as many as the cells
    // pushed for each part below, because the heading's count sets the index used on every row.
    const std::string names = Say(Msg::PartsHeading);
    for (size_t start = 0;;) {
        const size_t bar = names.find('|', start);
        rows[0].push_back(names.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    for (const ChipPart *p = ChipPartsBegin(); p != ChipPartsEnd(); ++p) {
        const bool ram = p->kind == PartKind::Ram;
        const uint32_t delay = DefaultDelayMs(*p);
        rows.push_back({p->name, ram ? Say(Msg::NoWriteCycle) : Duration(p->writeCycleUs),
                        Say(p->dataPolling ? Msg::Yes : Msg::No), Say(p->sdp ? Msg::Yes : Msg::No),
                        p->pageSize ? Say(Msg::PageBytes, p->pageSize) : Say(Msg::No),
                        delay ? Say(Msg::Milliseconds, delay) : Say(Msg::NoWriteCycle),
                        Description(*p)});
    }
    // Each column as wide as its longest cell in this language, two spaces apart.
    const size_t last = rows[0].size() - 1;
    std::vector<size_t> widths(last, 0);
    for (const auto &cells : rows)
        for (size_t i = 0; i < last; ++i)
            widths[i] = std::max(widths[i], LineWidth(cells[i]) + 2);
    size_t indent = 0;
    for (const size_t w : widths)
        indent += w;
    // The last column of the terminal stays free, as the progress line leaves it.
    constexpr size_t NARROWEST = 12; // below it the descriptions run on
    // Compared before subtracting, as size_t would wrap on a narrow terminal. With an indent of
    // 50, 80 columns leave 29; 40 columns give 0, raised to 12.
    const size_t room = std::max(columns > indent + 1 ? columns - 1 - indent : 0, NARROWEST);
    for (const auto &cells : rows) {
        std::string line;
        for (size_t i = 0; i < last; ++i)
            line += cells[i] + std::string(widths[i] - LineWidth(cells[i]), ' ');
        const std::vector<std::string> description = Wrapped(cells[last], room);
        out << line << description[0] << '\n';
        for (size_t i = 1; i < description.size(); ++i)
            out << std::string(indent, ' ') << description[i] << '\n';
    }
}

bool NothingTook(const BlockImage &image, const WriteReport &report) {
    const auto &differences = report.readBack.differences;
    if (report.programmed == 0 || differences.empty())
        return false;
    // The bytes meant to change: those the chip did not hold before, when it
    // was read first; else those other than 0xFF.
    auto meantToChange = [&](uint32_t i) {
        return report.before.empty() ? image.bytes[i] != 0xFF : report.before[i] != image.bytes[i];
    };
    // Starts as the number of defined bytes meant to change, then loses one for each of them that
    // reads back wrong; what remains did take. For 12 FF 34 with no earlier read it starts at 2:
    // both differing gives 0 and true, one differing leaves 1 and false.
    size_t proving = 0;
    for (uint32_t i = 0; i < image.Length(); ++i)
        proving += image.defined[i] && meantToChange(i) ? 1 : 0;
    // Differences carry chip addresses, while the image and the earlier read are indexed from the
    // start of the block.
    for (const Difference &d : differences)
        proving -= meantToChange(d.address - image.chipOffset) ? 1 : 0;
    return proving == 0;
}

std::string NothingTookHint(const ChipPart &part, uint32_t programmed) {
    std::string hint =
        programmed == 1 ? Say(Msg::NothingTookOne) : Say(Msg::NothingTook, programmed);
    if (part.sdp)
        hint += Say(Msg::MayBeProtected, part.name);
    return hint;
}

std::string DescribeFinding(const BoardFinding &f) {
    switch (f.kind) {
    case BoardFinding::DataStuck:
        return Say(Msg::DataLineStuck, Lines('D', f.lines), f.level);
    case BoardFinding::DataShorted:
        return Say(Msg::DataLinesShorted, Lines('D', f.lines));
    case BoardFinding::DataFaulty:
        return Say(Msg::DataLineFaulty, Lines('D', f.lines));
    case BoardFinding::AddressStuckOrOpen:
        return Say(Msg::AddressLineStuck, Lines('A', f.lines));
    case BoardFinding::AddressShorted:
        return Say(Msg::AddressLinesShorted, Lines('A', f.lines));
    case BoardFinding::NoWrites:
        return Say(Msg::NoWritesReachRam);
    case BoardFinding::Eeprom:
        return Say(Msg::EepromInSocket, Say(Msg::Milliseconds, DecimalText(f.busyUs / 1000.0, 1)));
    // Leaves the switch for the cell wording below, which needs the two text buffers.
    case BoardFinding::Cell:
        break;
    }
    char address[8], value[8];
    std::snprintf(address, sizeof address, "0x%03X", f.address);
    std::snprintf(value, sizeof value, "0x%02X", f.expected);
    return Say(Msg::CellFault, address, value);
}

bool PrintBoardTest(std::ostream &out, const BoardTestReport &report, bool quiet) {
    // Eight data lines stuck at one level: nothing answers at all.
    size_t stuckHigh = 0, stuckLow = 0, cells = 0;
    for (const BoardFinding &f : report.findings)
        if (f.kind == BoardFinding::DataStuck)
            ++(f.level ? stuckHigh : stuckLow);
    const bool silent = stuckHigh == 8 || stuckLow == 8;
    if (silent)
        out << Say(Msg::NoBoardAnswers, stuckHigh == 8 ? 1 : 0) << '\n';
    for (const BoardFinding &f : report.findings) {
        if (silent && f.kind == BoardFinding::DataStuck)
            continue;
        // The kind is tested first so that only cells are counted. Counting goes on past the
        // limit, which gives the remainder below: 11 cells show 8 and report 3 more.
        if (f.kind == BoardFinding::Cell && ++cells > SHOWN_CELLS)
            continue;
        out << DescribeFinding(f) << '\n';
    }
    if (cells > SHOWN_CELLS)
        out << Say(Msg::MoreCells, cells - SHOWN_CELLS) << '\n';
    // Cell merely fills in for an empty list here; the tests below look only for Eeprom and
    // NoWrites.
    const BoardFinding::Kind first =
        report.findings.empty() ? BoardFinding::Cell : report.findings[0].kind;
    if (first == BoardFinding::Eeprom) // not a board fault: the test did not run
        return false;
    if (report.findings.empty()) {
        if (!quiet)
            out << Say(Msg::BoardTestPassed, CHIP_SIZE) << '\n';
        return true;
    }
    out << Say(Msg::BoardTestFailed, report.findings.size());
    // One reason at most is added, the widest first: without writes neither lines nor cells could
    // be tested, and untested address lines are reported together with the cells.
    if (first == BoardFinding::NoWrites)
        out << Say(Msg::LinesAndCellsNeedWrites);
    else if (!report.addressLinesTested)
        out << Say(Msg::AddressAndCellsNotTested);
    else if (!report.cellsTested)
        out << Say(Msg::CellsNotTested);
    out << '\n';
    return false;
}
