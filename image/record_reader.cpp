/*
 * Drives a format's parser over a text source and hands on the bytes it finds. ReadRecords passes
 * them to a sink in file order; ReadInOrder emits them by ascending address, rereading the source
 * as often as its window of memory requires. Both run through ParseLines, which ends early on a
 * fault, a raised stop flag, a stop line or a callback that returns false. A parser keeps state
 * between lines, so each reading starts with a new one. A stopped reading returns success, so
 * callers must look at the summary's stopped flag.
 */
#include "image/record_reader.h"

#include "image/address_runs.h"
#include "image/record_parser.h"
#include "text/messages.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The format must not be Raw, whose row has a null makeParser.
std::unique_ptr<RecordParser> MakeParser(RecordFormat format) {
    return CodecOf(format).makeParser();
}

// Feeds the lines before stopLine (every line without one) to parser, and each
// data record's runs to takeRuns(line, runs), which returns false to stop.
// A set stop flag ends it between two lines, with *stopped set.
template <class TakeRuns>
Result<void, ImageError>
ParseLines(RecordParser &parser, TextSource &source, std::optional<uint64_t> stopLine,
           TakeRuns &&takeRuns, const std::atomic<int> *stop = nullptr, bool *stopped = nullptr) {
    RecordLineReader lines(source, parser.LongestLine());
    std::vector<DataRun> runs;
    while (const std::optional<RecordLine> line = lines.Next()) {
        // stopped must be given whenever stop is. Relaxed order is enough because no other data is
        // read on the strength of the flag.
        if (stop && stop->load(std::memory_order_relaxed)) {
            *stopped = true;
            break;
        }
        if (stopLine && line->number >= *stopLine)
            break;
        if (line->text.empty() && line->cut) // blanks past any record's length
            return Fail{ImageError{line->number, Say(Msg::LineTooLong, parser.LongestLine())}};
        if (line->text.empty())
            continue;
        if (const Status parsed = parser.Parse(line->text, line->number, line->cut, runs); !parsed)
            return Fail{ImageError{line->number, parsed.Error()}};
        if (!runs.empty() && !takeRuns(line->number, runs))
            break;
    }
    return {};
}

void Summarise(const RecordParser &parser, const AddressRuns &defined, ReadSummary &summary) {
    summary.endRecord = parser.Ended();
    summary.defined = defined.Count();
    summary.definedExact = defined.Exact();
    // End() is one past the last address and may be 2^32, so the 1 comes off before the cast to 32
    // bits. With nothing defined, lowest and highest keep the values they had.
    if (!defined.Empty()) {
        summary.lowest = static_cast<uint32_t>(defined.Lowest());
        summary.highest = static_cast<uint32_t>(defined.End() - 1);
    }
}

// A byte given twice with different values: where, and its place in the file.
struct Repeat {
    uint64_t line;
    uint32_t index; // of the byte in its record
    std::string message;

    // The place in the file decides, not the address: a record that wraps within its segment has
    // its later bytes at lower addresses.
    bool Before(const Repeat &other) const {
        return line != other.line ? line < other.line : index < other.index;
    }
};

} // namespace

Result<void, ImageError> ReadRecords(RecordFormat format, TextSource &source, DataSink &sink,
                                     ReadSummary &summary, const std::atomic<int> *stop) {
    AddressRuns defined;
    const auto parser = MakeParser(format);
    std::optional<ImageError> repeat;
    bool stopped = false;
    const Result<void, ImageError> parsed = ParseLines(
        *parser, source, std::nullopt,
        [&](uint64_t line, const std::vector<DataRun> &runs) {
            for (const DataRun &run : runs) {
                if (const std::optional<HeldByte> held =
                        sink.Data(run.address, run.bytes, run.count)) {
                    const uint8_t given = run.bytes[held->address - run.address];
                    // The callback can only stop the reading, so the fault waits here and is
                    // returned afterwards. The runs before it have already gone to the sink.
                    repeat =
                        ImageError{line, TwiceDefinedMessage(held->address, held->value, given)};
                    return false;
                }
                defined.Add(run.address, uint64_t{run.address} + run.count);
            }
            return true;
        },
        stop, &stopped);
    if (!parsed)
        return parsed;
    if (repeat)
        return Fail{std::move(*repeat)};
    Summarise(*parser, defined, summary);
    summary.stopped = stopped;
    return {};
}

// A first reading checks the file and finds out whether its runs ascend. If they do, a second
// reading emits them as they come; if not, each further reading collects one window of addresses
// and emits it. In that case a conflict in a later window can come up after earlier windows were
// emitted. window must be at least 1, or from would never move on.
Result<void, ImageError> ReadInOrder(RecordFormat format, TextSource &source, ReadSummary &summary,
                                     const RunOut &emit, size_t window,
                                     const std::atomic<int> *stop) {
    bool stopped = false;
    // First: the syntax, the summary, and whether each run starts at or above
    // the end of all before it, so that no address comes twice.
    AddressRuns defined;
    const auto parser = MakeParser(format);
    bool ascending = true;
    uint64_t end = 0;
    const Result<void, ImageError> first = ParseLines(
        *parser, source, std::nullopt,
        [&](uint64_t, const std::vector<DataRun> &runs) {
            for (const DataRun &run : runs) {
                // Once false it stays false. After a run that ends at 20 hex, one starting at 20
                // passes and one starting at 18 does not.
                ascending = ascending && run.address >= end;
                end = std::max(end, uint64_t{run.address} + run.count);
                defined.Add(run.address, uint64_t{run.address} + run.count);
            }
            return true;
        },
        stop, &stopped);
    if ((summary.stopped = stopped))
        return {};
    // While the runs ascend no address can have come twice, so this fault is the file's first. Out
    // of order, a conflict may lie on an earlier line and is looked for below.
    if (!first && ascending)
        return first;
    if (ascending && !emit) {
        Summarise(*parser, defined, summary);
        return {};
    }
    if (!source.Rewind())
        return Fail{ImageError{1, Say(Msg::NotRereadable)}};
    if (ascending) {
        const auto again = MakeParser(format);
        const Result<void, ImageError> read = ParseLines(
            *again, source, std::nullopt,
            [&](uint64_t, const std::vector<DataRun> &runs) {
                for (const DataRun &run : runs)
                    emit(run.address, run.bytes, run.count);
                return true;
            },
            stop, &stopped);
        if (!read || (summary.stopped = stopped))
            return read;
        Summarise(*parser, defined, summary);
        return {};
    }

    // Out of order: one reading per window of addresses, from the lowest.
    // Only the lines before the first fault known so far can hold an earlier one.
    std::optional<Repeat> repeat;
    std::optional<uint64_t> stopLine;
    if (!first)
        stopLine = first.Error().line;
    std::vector<uint8_t> bytes(window);
    std::vector<bool> held(window);
    // The lowest address of a later window, when there is one (a plain pair:
    // GCC 12 misreads an optional's payload here as used uninitialised).
    bool more = !defined.Empty();
    uint64_t from = more ? defined.Lowest() : 0;
    for (bool rewound = true; more; rewound = false) {
        if (!rewound && !source.Rewind())
            return Fail{ImageError{1, Say(Msg::NotRereadable)}};
        // A window starts at the lowest address still to come, not at a multiple of its size, so a
        // large gap costs no reading. With a window of 100 hex, bytes at 0 and at 8000 take two.
        const uint64_t low = from, high = low + window;
        std::fill(held.begin(), held.end(), false);
        more = false;
        const auto pass = MakeParser(format);
        (void)ParseLines(
            *pass, source, stopLine,
            [&](uint64_t line, const std::vector<DataRun> &runs) {
                uint32_t index = 0;
                for (const DataRun &run : runs) {
                    const uint64_t runEnd = uint64_t{run.address} + run.count;
                    // Finds the next window's start, the lowest address at or above high in the
                    // runs seen. With high 100 hex, a run from F8 to 108 goes on at 100. low was
                    // copied first, so from is free to change during the pass.
                    if (runEnd > high) {
                        const uint64_t next = std::max<uint64_t>(run.address, high);
                        if (!more || next < from) {
                            from = next;
                            more = true;
                        }
                    }
                    for (uint64_t at = std::max<uint64_t>(run.address, low);
                         at < std::min(runEnd, high); ++at) {
                        const size_t k = static_cast<size_t>(at - low);
                        const uint8_t given = run.bytes[at - run.address];
                        if (!held[k]) {
                            held[k] = true;
                            bytes[k] = given;
                        } else if (bytes[k] != given) {
                            Repeat found{
                                line, index + static_cast<uint32_t>(at - run.address),
                                TwiceDefinedMessage(static_cast<uint32_t>(at), bytes[k], given)};
                            if (!repeat || found.Before(*repeat)) {
                                repeat = std::move(found);
                                stopLine = line + 1; // this line's other windows may come first
                            }
                            // What this pass leaves unread lies later in the file and can hold no
                            // earlier conflict, so a next window chosen from the runs seen so far
                            // is enough.
                            return false;
                        }
                    }
                    index += run.count;
                }
                return true;
            },
            stop, &stopped);
        if ((summary.stopped = stopped))
            return {};
        if (repeat || !first || !emit)
            continue; // a fault: only an earlier one is still looked for
        // Emits each stretch of held bytes in one call: held at 0, 1 and 3 gives two bytes at low
        // and one at low + 3. A stretch that goes on into the next window is split there.
        for (size_t k = 0; k < window;) {
            if (!held[k]) {
                ++k;
                continue;
            }
            size_t n = 1;
            while (k + n < window && held[k + n])
                ++n;
            emit(static_cast<uint32_t>(low + k), &bytes[k], n);
            k += n;
        }
    }
    if (repeat && (first || repeat->line < first.Error().line))
        return Fail{ImageError{repeat->line, std::move(repeat->message)}};
    if (!first)
        return first;
    Summarise(*parser, defined, summary);
    return {};
}

// The bytes before the refused one stay in the image; the result names the refused address and the
// value already there.
std::optional<HeldByte> ImageSink::Data(uint32_t address, const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (!image.Set(at, bytes[i]))
            return HeldByte{at, *image.At(at)};
    }
    return std::nullopt;
}

Result<void, ImageError> ReadIntoImage(RecordFormat format, std::string_view text, SparseImage &out,
                                       ReadSummary *summary) {
    StringSource source(text);
    ImageSink sink;
    ReadSummary found;
    if (Result<void, ImageError> read = ReadRecords(format, source, sink, found); !read)
        return read;
    // The bytes gather in the sink's own image and replace out only after a reading without fault.
    out = std::move(sink.image);
    if (summary)
        *summary = found;
    return {};
}
