/*
 * Reads a load file as a stream, passing data on as it comes and judging repeated addresses
 * afterwards. The first pass hands each run to the sink and notes which addresses came more than
 * once, without keeping their bytes. If there were repeats, the source is rewound and read again,
 * a window of repeated addresses at a time, to find the first record that gives a different value.
 * A sink may therefore have taken data by the time an error comes back; ReadIntoImage covers this
 * by filling an image of its own first.
 */
#include "image/record_reader.h"

#include "cli/messages.h"
#include "image/address_runs.h"
#include "image/record_parser.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<RecordParser> MakeParser(RecordFormat format) {
    return format == RecordFormat::IntelHex ? MakeIntelHexParser() : MakeSRecordParser();
}

// Feeds the lines before stopLine to parser, and each data record's runs to
// takeRuns(line, runs), which returns false to stop.
template <class TakeRuns>
Result<void, ImageError> ParseLines(RecordParser &parser, TextSource &source, unsigned stopLine,
                                    TakeRuns &&takeRuns) {
    RecordLineReader lines(source);
    std::vector<DataRun> runs;
    while (const std::optional<RecordLine> line = lines.Next()) {
        if (line->number >= stopLine)
            break;
        // Parse takes no blank line: a parser may look at the first character at once.
        if (line->text.empty())
            continue;
        if (const Status parsed = parser.Parse(line->text, line->number, runs); !parsed)
            return Fail{ImageError{line->number, parsed.Error()}};
        // Records without data, such as address records, leave runs empty and do not reach
        // takeRuns. A stop by takeRuns still returns success, so the callback has to keep its own
        // result.
        if (!runs.empty() && !takeRuns(line->number, runs))
            break;
    }
    return {};
}

struct Repeat {
    unsigned line;
    uint32_t index; // of the byte in its record
    uint32_t address;
    uint8_t held;
    uint8_t given;

    // File order: the earlier line wins, and within one line the byte that comes first in its
    // record.
    bool Before(const Repeat &other) const {
        return line != other.line ? line < other.line : index < other.index;
    }
};

// The addresses that came more than once, numbered in ascending order.
struct RepeatedPiece {
    uint64_t first;
    uint64_t end;
    uint64_t number; // of first among all repeated addresses
};

// Reads the source again for the repeated addresses numbered [from, to): the
// first byte given there is held, and the first record that gives another
// value (before stopLine) is the fault.
std::optional<Repeat> FirstDifferentRepeat(RecordFormat format, TextSource &source,
                                           const std::vector<RepeatedPiece> &pieces, uint64_t from,
                                           uint64_t to, unsigned stopLine) {
    std::vector<uint8_t> held(to - from);
    std::vector<bool> seen(to - from);
    std::optional<Repeat> found;
    // A fresh parser, because the address base and end mark must start over. The result can be
    // dropped: the first reading already got through the lines before stopLine.
    const auto parser = MakeParser(format);
    (void)ParseLines(
        *parser, source, stopLine, [&](unsigned line, const std::vector<DataRun> &runs) {
            uint32_t index = 0;
            for (const DataRun &run : runs) {
                const uint64_t runEnd = uint64_t{run.address} + run.count;
                // Finds the first piece starting after the run's address, then steps back one if
                // the piece before reaches into the run. With pieces [10, 14) and [20, 22), a run
                // at 12 lands on the first and one at 14 on the second.
                auto piece = std::upper_bound(
                    pieces.begin(), pieces.end(), uint64_t{run.address},
                    [](uint64_t address, const RepeatedPiece &p) { return address < p.first; });
                if (piece != pieces.begin() && std::prev(piece)->end > run.address)
                    --piece;
                for (; piece != pieces.end() && piece->first < runEnd; ++piece) {
                    const uint64_t lo = std::max<uint64_t>(piece->first, run.address);
                    const uint64_t hi = std::min(piece->end, runEnd);
                    for (uint64_t address = lo; address < hi; ++address) {
                        // With those two pieces numbered from 0 and 4, address 21 is number 5.
                        const uint64_t number = piece->number + (address - piece->first);
                        if (number < from || number >= to)
                            continue;
                        const size_t k = number - from;
                        const uint8_t given = run.bytes[address - run.address];
                        if (!seen[k]) {
                            seen[k] = true;
                            held[k] = given;
                        } else if (held[k] != given) {
                            found =
                                Repeat{line, index + static_cast<uint32_t>(address - run.address),
                                       static_cast<uint32_t>(address), held[k], given};
                            return false;
                        }
                    }
                }
                // Counts on across runs, so a record split by a segment wrap keeps one index for
                // each of its bytes.
                index += run.count;
            }
            return true;
        });
    return found;
}

} // namespace

Result<void, ImageError> ReadRecords(RecordFormat format, TextSource &source, DataSink &sink,
                                     ReadSummary &summary, size_t repeatWindow) {
    AddressRuns defined, repeated;
    const auto parser = MakeParser(format);
    unsigned firstRepeatLine = 0;
    const Result<void, ImageError> parsed =
        ParseLines(*parser, source, UINT_MAX, [&](unsigned line, const std::vector<DataRun> &runs) {
            for (const DataRun &run : runs) {
                sink.Data(run.address, run.bytes, run.count);
                defined.Add(run.address, uint64_t{run.address} + run.count,
                            [&](uint64_t first, uint64_t end) {
                                repeated.Add(first, end);
                                if (firstRepeatLine == 0)
                                    firstRepeatLine = line;
                            });
            }
            return true;
        });

    // Repeated addresses: only a second reading tells whether the bytes agree.
    if (!repeated.Empty()) {
        std::vector<RepeatedPiece> pieces;
        uint64_t total = 0;
        for (const auto &[first, end] : repeated.Runs()) {
            pieces.push_back({first, end, total});
            total += end - first;
        }
        // A parse fault does not settle the matter: a conflicting repeat on an earlier line is
        // reported in its place.
        unsigned stopLine = parsed ? UINT_MAX : parsed.Error().line;
        std::optional<Repeat> first;
        // Ten repeated addresses with a window of 4 take three readings: [0, 4), [4, 8) and [8,
        // 10). The window must be at least 1 for the loop to advance.
        for (uint64_t from = 0; from < total; from += repeatWindow) {
            if (!source.Rewind())
                return Fail{ImageError{firstRepeatLine, Say(Msg::RepeatNotRereadable)}};
            const uint64_t to = std::min<uint64_t>(total, from + repeatWindow);
            const std::optional<Repeat> found =
                FirstDifferentRepeat(format, source, pieces, from, to, stopLine);
            // Windows go by address but faults by file order, so a later window may still hold an
            // earlier fault. The fault's own line stays included, since a wrapped record gives its
            // higher addresses first.
            if (found && (!first || found->Before(*first))) {
                first = found;
                stopLine = found->line + 1; // later windows only matter up to this line
            }
        }
        if (first)
            return Fail{ImageError{first->line,
                                   TwiceDefinedMessage(first->address, first->held, first->given)}};
    }
    if (!parsed)
        return parsed;
    summary.endRecord = parser->Ended();
    summary.defined = defined.Count();
    if (!defined.Empty()) {
        summary.lowest = static_cast<uint32_t>(defined.Lowest());
        // End() can be 2^32, which fits 32 bits only after the 1 is taken off.
        summary.highest = static_cast<uint32_t>(defined.End() - 1);
    }
    return {};
}

namespace {

class ImageSink final : public DataSink {
  public:
    void Data(uint32_t address, const uint8_t *bytes, size_t count) override {
        for (size_t i = 0; i < count; ++i)
            image.Set(address + static_cast<uint32_t>(i), bytes[i]); // ReadRecords checks repeats
    }
    SparseImage image;
};

} // namespace

Result<void, ImageError> ReadIntoImage(RecordFormat format, std::string_view text, SparseImage &out,
                                       ReadSummary *summary) {
    StringSource source(text);
    ImageSink sink;
    ReadSummary found;
    if (Result<void, ImageError> read = ReadRecords(format, source, sink, found); !read)
        return read;
    out = std::move(sink.image);
    if (summary)
        *summary = found;
    return {};
}
