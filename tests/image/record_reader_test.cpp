// Both readers as the field's files need them: a byte-order mark, a DOS ^Z and
// a missing end record are taken, a cut record is not; a file read as a stream
// in pieces of any size reads as it does whole; a line longer than any record
// is judged without being held, and a stop ends the read; the summary of the
// addresses stays small; and a file read in address order gives what the
// whole read gives, however few addresses are held at a time.
#include "image/address_runs.h"
#include "image/intel_hex.h"
#include "image/record_reader.h"
#include "image/srecord.h"

#include "tests/image/image_builders.h"
#include "tests/image/piece_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

const std::string kHexData = ":03000000010203F7\n:01070000AA4E\n"; // defines 0-2 and 0x700
const std::string kHexEnd = ":00000001FF";
const std::string kSrecData = "S0030000FC\nS1060000010203F3\nS1040700AA4A\n";
// Like kHexEnd it has no line end of its own, so each case chooses what follows the end record.
const std::string kSrecEnd = "S9030000FC";
// Both data texts define exactly these four bytes, which lets one expected image serve both
// formats.
const std::vector<Block> kDataImage = {{0, {1, 2, 3}}, {0x700, {0xAA}}};

// Gives the two whole-text readers one shape, so a test can loop over the formats. The summary may
// be left null by tests that look only at the image or the fault.
Result<void, ImageError> ReadText(RecordFormat format, const std::string &text, SparseImage &out,
                                  ReadSummary *summary = nullptr) {
    return format == RecordFormat::IntelHex ? ReadIntelHex(text, out, summary)
                                            : ReadSRecord(text, out, summary);
}

// Puts the line and the words of a fault into one string, so that a single EXPECT_EQ between two
// reads compares both, and a read without a fault compares as "no fault".
std::string Describe(const Result<void, ImageError> &read) {
    return read ? "no fault"
                : "line " + std::to_string(read.Error().line) + ": " + read.Error().message;
}

TEST(FieldFilesTest, ByteOrderMarkCtrlZAndAMissingEndRecordAreTaken) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const RecordFormat format : {RecordFormat::IntelHex, RecordFormat::SRecord}) {
        const bool hex = format == RecordFormat::IntelHex;
        const std::string data = hex ? kHexData : kSrecData;
        const std::string end = hex ? kHexEnd : kSrecEnd;
        const struct {
            const char *what;
            std::string text;
            bool endRecord;
        } cases[] = {
            {"a byte-order mark", bom + data + end + "\r\n", true},
            {"^Z after the end record's line end", data + end + "\r\n\x1A", true},
            {"^Z right after the end record", data + end + "\x1A", true},
            {"what follows a ^Z is not read", data + end + "\n\x1A\n:garbage\nS9", true},
            {"a byte-order mark and ^Z", bom + data + end + "\x1A\x1A", true},
            {"no end record", data, false},
            {"no end record, no final newline", data.substr(0, data.size() - 1), false},
            {"no end record, then ^Z", data + "\x1A", false},
            {"no end record, blank lines", data + "\n \t\r\n", false},
        };
        for (const auto &c : cases) {
            SparseImage read;
            ReadSummary summary;
            const Result<void, ImageError> error = ReadText(format, c.text, read, &summary);
            EXPECT_TRUE(error.Ok()) << c.what << ": " << Describe(error);
            EXPECT_EQ(MakeImage(kDataImage), read) << c.what << ": " << Show(read);
            EXPECT_EQ(c.endRecord, summary.endRecord) << c.what;
        }
    }
}

TEST(FieldFilesTest, EmptyFilesAreReadAsImagesWithoutAnEndRecord) {
    // After the mark or the ^Z is taken away, nothing but blank lines is left in these texts, for
    // either format.
    for (const std::string text : {"", "\xEF\xBB\xBF", "\x1A", "\n\n"}) {
        for (const RecordFormat format : {RecordFormat::IntelHex, RecordFormat::SRecord}) {
            SparseImage read;
            ReadSummary summary;
            // Set to the wrong answer beforehand, so the check below passes only if the reader
            // clears it itself.
            summary.endRecord = true;
            EXPECT_TRUE(ReadText(format, text, read, &summary).Ok());
            EXPECT_TRUE(read.Empty());
            EXPECT_FALSE(summary.endRecord);
            EXPECT_EQ(0u, summary.defined);
        }
    }
}

TEST(FieldFilesTest, ACutRecordAndEverythingElseAreStillFaults) {
    // The byte counts in the messages follow from the cut. In ":03001000010203" the last byte is
    // taken as the checksum, so 2 data bytes are left of the 3 announced; when a ^Z cuts the line
    // after "0102", 1 is left. An S-record's length counts the address and checksum too:
    // "S10600100102" has 00 10 01 02 after it, 4 bytes of 6. A byte-order mark is skipped once and
    // only at the very start, so a second one, or one on a later line, is a bad first character.
    const struct {
        RecordFormat format;
        std::string text;
        unsigned line;
        const char *message;
    } cases[] = {
        {RecordFormat::IntelHex, kHexData + ":03001000", 3,
         "record too short: 4 bytes, the shortest record has 5"},
        {RecordFormat::IntelHex, kHexData + ":03001000010203", 3,
         "the length byte says 3 data bytes, the line holds 2 data bytes"},
        {RecordFormat::IntelHex,
         kHexData +
             ":030010000102\x1A"
             "03DA\n" +
             kHexEnd,
         3, "the length byte says 3 data bytes, the line holds 1 data byte"},
        {RecordFormat::IntelHex, kHexData + "\xEF\xBB\xBF" + kHexEnd, 3,
         "the line does not start with ':' (it starts with (byte 0xEF))"},
        {RecordFormat::IntelHex, kHexEnd + "\n" + kHexData + "\x1A", 2,
         "a line after the end record on line 1"},
        {RecordFormat::SRecord, kSrecData + "S10600100102", 4,
         "the length byte says 6 bytes follow, the line holds 4 bytes"},
        {RecordFormat::SRecord, kSrecData + "S1060010010203\x1A", 4,
         "the length byte says 6 bytes follow, the line holds 5 bytes"},
        {RecordFormat::SRecord, kSrecData + "S", 4, "the record has no type after 'S'"},
        {RecordFormat::SRecord, "\xEF\xBB\xBF\xEF\xBB\xBF" + kSrecData, 1,
         "the line does not start with 'S' (it starts with (byte 0xEF))"},
    };
    for (const auto &c : cases) {
        SparseImage read;
        const Result<void, ImageError> error = ReadText(c.format, c.text, read);
        // Must be an ASSERT: the lines below ask for the error, which exists only when the read
        // failed.
        ASSERT_FALSE(error.Ok()) << "accepted: " << c.text;
        EXPECT_EQ(c.line, error.Error().line) << c.message;
        EXPECT_EQ(c.message, error.Error().message) << c.text;
    }
}

// Seeding with the piece size makes a failing run repeat with the same pieces. The image is handed
// out after a fault too, so a caller has to look at the result before it relies on the image.
Result<void, ImageError> ReadInPieces(RecordFormat format, const std::string &text, size_t most,
                                      SparseImage &out, ReadSummary &summary) {
    PieceSource source(text, most, static_cast<unsigned>(most));
    ImageSink sink;
    const Result<void, ImageError> error = ReadRecords(format, source, sink, summary);
    out = sink.image;
    return error;
}

TEST(StreamTest, AFileReadInPiecesOfAnySizeReadsAsItDoesWhole) {
    // A fixed seed gives the same 25000 bytes in each run.
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(25000);
    for (uint8_t &byte : bytes)
        byte = static_cast<uint8_t>(random());
    // The second block lies beyond 16-bit addresses, so the texts also carry records for high
    // addresses, and the reader has to keep that state from one piece to the next.
    const SparseImage written = MakeImage({{0x700, bytes}, {0x10000000, {1, 2, 3}}});
    const std::string hex = "\xEF\xBB\xBF" + WriteIntelHex(written, "\r\n") + "\x1A";
    const std::string srec = WriteSRecord(written, "x2816", "\n");
    std::string faulty = WriteIntelHex(written, "\n");
    faulty.insert(faulty.size() / 2, "\n:0100000000FE\n"); // a checksum fault in the middle
    SparseImage whole;
    // The whole read supplies the expected fault. The test names neither its line nor its words;
    // it only requires the reads in pieces to report the same.
    const Result<void, ImageError> wholeFault = ReadIntelHex(faulty, whole);
    ASSERT_FALSE(wholeFault.Ok());

    // With 1, each read gives a single byte, so the three-byte mark, each CR LF and each record
    // are split. With 600, a piece can hold more than the longest line, and with 100000 the
    // reader's own buffer size may be the limit instead.
    for (const size_t most : {1, 3, 600, 100000}) {
        SparseImage read;
        ReadSummary summary;
        const Result<void, ImageError> hexError =
            ReadInPieces(RecordFormat::IntelHex, hex, most, read, summary);
        EXPECT_TRUE(hexError.Ok()) << most << ": " << Describe(hexError);
        EXPECT_EQ(written, read) << most;
        EXPECT_TRUE(summary.endRecord);
        EXPECT_EQ(written.Size(), summary.defined);
        EXPECT_EQ(0x700u, summary.lowest);
        // The highest address is inclusive: three bytes from 0x10000000 end at 0x10000002.
        EXPECT_EQ(0x10000002u, summary.highest);

        const Result<void, ImageError> srecError =
            ReadInPieces(RecordFormat::SRecord, srec, most, read, summary);
        EXPECT_TRUE(srecError.Ok()) << most << ": " << Describe(srecError);
        EXPECT_EQ(written, read) << most;

        // Reuses the image and the summary of the reads before it, but only the fault is compared
        // here.
        const Result<void, ImageError> fault =
            ReadInPieces(RecordFormat::IntelHex, faulty, most, read, summary);
        EXPECT_EQ(Describe(wholeFault), Describe(fault)) << most;
    }
}

// A text, then one character forever, as /dev/zero or a stream with no
// newline gives it; counts what the reader took.
class EndlessSource final : public TextSource {
  public:
    // Without a filler the source ends after its head, like an ordinary file. The stop flag is
    // borrowed and must outlive the source.
    EndlessSource(std::string head, std::optional<char> filler, std::atomic<int> *stop = nullptr)
        : head_(std::move(head)), filler_(filler), stop_(stop) {}
    size_t Read(char *buffer, size_t size) override {
        // The inner min keeps the subtraction from wrapping once more than the head has been
        // given. With a head of 4 bytes and reads of 10, the first read takes 4 from the head and
        // 6 of filler; by the second, given_ is 10, so 0 are left and all 10 are filler.
        size_t n = std::min(size, head_.size() - std::min(head_.size(), given_));
        std::memcpy(buffer, head_.data() + given_, n);
        if (filler_) {
            std::memset(buffer + n, *filler_, size - n);
            n = size;
        }
        given_ += n;
        if (stop_ && given_ > (1u << 20))
            *stop_ = 2; // as SIGINT's handler does, a megabyte in
        return n;
    }
    // Refuses to go back, as a pipe would, so ReadRecords has to reach its answer in one pass over
    // this source.
    bool Rewind() override { return false; }
    uint64_t Given() const { return given_; }

  private:
    std::string head_;
    std::optional<char> filler_;
    std::atomic<int> *stop_;
    uint64_t given_ = 0;
};

// Keeps nothing, so endless input costs no memory here, and reports no byte as already held, so no
// fault in these tests comes from a conflict of data.
class NoSink final : public DataSink {
  public:
    std::optional<HeldByte> Data(uint32_t, const uint8_t *, size_t) override {
        return std::nullopt;
    }
};

TEST(LongLinesTest, ALineIsJudgedByWhatARecordCanHoldBeforeItIsAllRead) {
    // This line has 521 characters: the colon, 8 digits of length, address and type, 510 of data
    // and 2 of checksum. The limit of 529 thus leaves 8 for trailing blanks: a CR and 7 spaces
    // just fit, and an eighth space makes 530 and a fault. The S-record limit works the same way,
    // 514 characters and 8 more. In the case with bare CRs, the first record is 17 characters
    // long, which puts the CR in column 18.
    const std::string longest = ":FF000000" + std::string(510, '0') + "01"; // 255 bytes of 00
    const struct {
        const char *what;
        RecordFormat format;
        std::string text;
        std::optional<char> filler; // then this character forever
        std::optional<unsigned> line;
        std::string message;
    } cases[] = {
        {"/dev/zero", RecordFormat::IntelHex, "", '\0', 1,
         "the line does not start with ':' (it starts with (byte 0x00))"},
        {"a line of 'A' with no newline", RecordFormat::SRecord, "", 'A', 1,
         "the line does not start with 'S' (it starts with 'A')"},
        {"digits with no newline", RecordFormat::IntelHex, kHexData + ":", '0', 3,
         "the line is longer than any record: a record's line holds at most 529 characters"},
        {"S-record digits with no newline", RecordFormat::SRecord, "S1", 'F', 1,
         "the line is longer than any record: a record's line holds at most 522 characters"},
        {"CR line ends only", RecordFormat::IntelHex, ":03000000010203F7\r:0300000001", '0', 1,
         "bad hex digit (byte 0x0D) in column 18"},
        {"blanks with no newline", RecordFormat::SRecord, kSrecData, ' ', 4,
         "the line is longer than any record: a record's line holds at most 522 characters"},
        {"a ^Z, then no newline ever", RecordFormat::IntelHex, kHexData + kHexEnd + "\r\n\x1A", 'A',
         std::nullopt, ""},
        {"the longest record and its line end", RecordFormat::IntelHex,
         longest + "\r       \n" + kHexEnd, std::nullopt, std::nullopt, ""},
        {"one character more", RecordFormat::IntelHex, longest + "\r        \n" + kHexEnd,
         std::nullopt, 1,
         "the line is longer than any record: a record's line holds at most 529 characters"},
    };
    for (const auto &c : cases) {
        EndlessSource source(c.text, c.filler);
        NoSink sink;
        ReadSummary summary;
        const Result<void, ImageError> read = ReadRecords(c.format, source, sink, summary);
        // A case without a line expects a clean read. That includes the endless text after a ^Z,
        // where the reader must stop asking for more by itself.
        EXPECT_EQ(c.line ? "line " + std::to_string(*c.line) + ": " + c.message : "no fault",
                  Describe(read))
            << c.what;
        // Allows 128 KiB beyond the text for buffered reading. The bound shows that the verdict
        // came early, which the message alone would not.
        EXPECT_LE(source.Given(), c.text.size() + (128u << 10)) << c.what << ": read too far";
    }
}

TEST(StreamTest, TheStopFlagEndsAReadBetweenTwoLines) {
    for (const std::string filler : {"\n", "S"}) { // blank lines for ever, or a record with none
        // A new flag for each filler, since the source sets it during the read and a leftover
        // value would stop the next read at once.
        std::atomic<int> stop{0};
        EndlessSource source(kSrecData, filler[0], &stop);
        NoSink sink;
        ReadSummary summary;
        const Result<void, ImageError> read =
            ReadRecords(RecordFormat::SRecord, source, sink, summary, &stop);
        if (filler == "S") { // one endless line: judged, not waited for
            EXPECT_FALSE(read.Ok());
            continue;
        }
        // A stopped read counts as Ok, so a caller that passes a stop flag must check
        // summary.stopped before taking the image as complete.
        EXPECT_TRUE(read.Ok()) << Describe(read);
        EXPECT_TRUE(summary.stopped);
        // The source raises the flag just after one megabyte, and the reader may take at most 64
        // KiB more before it notices.
        EXPECT_LE(source.Given(), (1u << 20) + (64u << 10));
    }
}

// Against a set of every address: the count is exact until an address falls
// in a joined run, and never more than the truth; ascending files stay exact.
TEST(AddressRunsTest, TheSummaryStaysSmallAndItsCountExactOrALowerBound) {
    // 3000 adds can make at most 3000 runs, so the limit of 32768 is never reached and nothing is
    // joined. With 8 runs kept, later random addresses land in joined gaps, and the count can no
    // longer be exact.
    const struct {
        const char *what;
        bool ascending;
        size_t maxRuns;
        bool exact; // at the end
    } cases[] = {
        {"ascending, many runs", true, 4, true},
        {"random order, runs enough", false, 1 << 15, true},
        {"random order, few runs kept", false, 8, false},
    };
    for (const auto &c : cases) {
        std::mt19937 random(11);
        AddressRuns runs(c.maxRuns);
        std::set<uint64_t> truth;
        uint64_t next = 0;
        for (int i = 0; i < 3000; ++i) {
            // Ascending runs start 0 to 2 addresses after the last end, so some touch and some
            // leave a gap; each is 1 to 4 long. With next at 10, a run starts at 10 to 12 and
            // ends, exclusively, at 11 to 16.
            const uint64_t first = c.ascending ? next + random() % 3 : random() % 20000;
            const uint64_t end = first + 1 + random() % 4;
            next = end;
            runs.Add(first, end);
            for (uint64_t a = first; a < end; ++a)
                truth.insert(a);
            // Checked after every add, not just at the end, so a limit exceeded for a moment or a
            // count that is too high for a while also fails.
            ASSERT_LE(runs.RunCount(), c.maxRuns) << c.what;
            ASSERT_LE(runs.Count(), truth.size()) << c.what;
            if (runs.Exact()) {
                ASSERT_EQ(truth.size(), runs.Count()) << c.what << ", add " << i;
            }
        }
        // The bounds must be true even where the count is only a lower bound: joining runs fills
        // gaps between them and never moves the outer ends. End is one past the highest address,
        // hence the + 1.
        EXPECT_EQ(*truth.begin(), runs.Lowest()) << c.what;
        EXPECT_EQ(*truth.rbegin() + 1, runs.End()) << c.what;
        EXPECT_EQ(c.exact, runs.Exact()) << c.what;
    }
}

// In address order, however few addresses are held at a time: the bytes of
// the whole read, ascending, and its fault, on its line with its words.
TEST(StreamTest, InOrderReadingGivesTheWholeReadsBytesAndFaultsWhateverTheWindow) {
    // Records out of order, so that the repeats come late and the first fault
    // in the file is not at the lowest repeated address.
    const std::string base = ":10001000000102030405060708090A0B0C0D0E0F68\n" // 0x10-0x1F
                             ":0400000010111213B6\n"                         // 0x00-0x03
                             ":0400080018191A1B8E\n";                        // 0x08-0x0B
    const struct {
        const char *what;
        std::string text;
        std::optional<unsigned> line;
        const char *message;
    } cases[] = {
        {"the same bytes again, in other records",
         base + ":020002001213D7\n:080010000001020304050607CC\n:00000001FF\n", std::nullopt, ""},
        {"in ascending order", ":0400000010111213B6\n:0400080018191A1B8E\n:00000001FF\n",
         std::nullopt, ""},
        {"the first difference in the file wins over a lower address",
         base + ":01001F009947\n:020001001111DB\n:00000001FF\n", 4,
         "address 0000001F already holds 0F, this record gives 99"}, // (0x1F: 0x0F, not 0x99)
        {"within a record, its first differing byte", base + ":0400000010EE12EFFD\n:00000001FF\n",
         4, "address 00000001 already holds 11, this record gives EE"},
        {"a difference before a syntax fault wins", base + ":0100000055AA\n:01000000\n", 4,
         "address 00000000 already holds 10, this record gives 55"},
        {"a syntax fault before the difference wins", base + ":01000000\n:0100000055AA\n", 4,
         "record too short: 4 bytes, the shortest record has 5"},
        {"a syntax fault in an ascending file", ":0400000010111213B6\n:01000000\n", 2,
         "record too short: 4 bytes, the shortest record has 5"},
    };
    for (const auto &c : cases) {
        SparseImage whole;
        const Result<void, ImageError> wholeRead = ReadIntelHex(c.text, whole);
        // The whole read is first held to the table, because its result is then the expected value
        // for every window below.
        ASSERT_EQ(c.line.has_value(), !wholeRead.Ok()) << c.what << ": " << Describe(wholeRead);
        if (!wholeRead) {
            EXPECT_EQ(*c.line, wholeRead.Error().line) << c.what;
            EXPECT_EQ(c.message, wholeRead.Error().message) << c.what;
        }
        // The base puts 0x10-0x1F before 0x00-0x03, so with a window of 1 the low bytes can come
        // first only by going over the text again. The source must therefore be able to rewind,
        // which PieceSource can. The last window, 4 << 20 addresses, covers the whole image at
        // once.
        for (const size_t window : {1, 2, 5, 4 << 20}) {
            PieceSource source(c.text, 50, static_cast<unsigned>(window));
            ReadSummary summary;
            SparseImage ordered;
            // Wider than an address, so that a run ending at 0xFFFFFFFF gives 0x100000000 instead
            // of wrapping to 0.
            uint64_t next = 0; // each run above all before it
            const Result<void, ImageError> read = ReadInOrder(
                RecordFormat::IntelHex, source, summary,
                [&](uint32_t address, const uint8_t *bytes, size_t count) {
                    // Runs may touch or leave gaps but not overlap or go back: after 0x00-0x03
                    // next is 4, so a run at 8 passes and one at 3 fails.
                    EXPECT_LE(next, address) << c.what << ", window " << window;
                    next = uint64_t{address} + count;
                    for (size_t i = 0; i < count; ++i)
                        ordered.Set(address + static_cast<uint32_t>(i), bytes[i]);
                },
                window);
            EXPECT_EQ(Describe(wholeRead), Describe(read)) << c.what << ", window " << window;
            // After a fault, the bytes already handed to the callback are not compared; only a
            // full read promises the whole image.
            if (read) {
                EXPECT_EQ(whole, ordered) << c.what << ", window " << window;
                // The summary counts addresses, not data bytes read: the first case carries 34
                // bytes in its records but defines 24 addresses, as the 10 repeats count once.
                EXPECT_EQ(whole.Size(), summary.defined) << c.what;
            }
        }
    }
}

} // namespace
