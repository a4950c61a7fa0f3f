// srec_cat (Debian package srecord, installed by cmake/setup-machine.sh) as an
// independent reader and writer of both formats: it reads our files to the same
// bytes, and we read its files, in its many record layouts, to the same bytes.
// Its view of a file comes from its hex dump, which shows undefined bytes as gaps.
#include "image/intel_hex.h"
#include "image/srecord.h"

#include "tests/image/image_builders.h"
#include "tests/support/pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test: ctest runs the tests of this file side by side.
fs::path WorkFolder() {
    const fs::path folder =
        fs::path(IMAGE_ORACLE_DIR) / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void WriteFile(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs srec_cat in folder. False, with a test failure, when it fails or, unless
// warnings are allowed, says anything.
bool SrecCat(const fs::path &folder, const std::string &arguments, bool warnings_allowed = false) {
    const std::string command =
        "cd '" + folder.string() + "' && srec_cat " + arguments + " 2> srec_cat.err";
    const int status = std::system(command.c_str());
    const std::string errors = ReadFile(folder / "srec_cat.err");
    EXPECT_EQ(0, status) << "srec_cat " << arguments << "\n"
                         << errors
                         << "(srec_cat comes with package srecord: cmake/setup-machine.sh)";
    if (!warnings_allowed) {
        EXPECT_EQ("", errors) << "srec_cat " << arguments;
    }
    return status == 0 && (warnings_allowed || errors.empty());
}

// Lines "0001FFF0:             01 02  #..": an address, then 16 columns of
// " XX", blank where the byte is undefined, then the characters.
SparseImage ParseHexDump(const std::string &dump) {
    SparseImage parsed;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 9 || line[8] != ':')
            continue;
        const auto address = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
        for (uint32_t i = 0; i < 16; ++i) {
            const size_t column = 10 + 3 * i;
            if (column + 2 > line.size())
                break;
            if (line[column] == ' ')
                continue;
            parsed.Set(address + i,
                       static_cast<uint8_t>(std::stoul(line.substr(column, 2), nullptr, 16)));
        }
    }
    return parsed;
}

// srec_cat's reading of a load file, "-intel" or "-motorola".
SparseImage SrecCatReads(const fs::path &folder, const std::string &file, const char *format,
                         bool warnings_allowed = false) {
    if (!SrecCat(folder, file + " " + format + " -o dump.txt -hex-dump", warnings_allowed))
        return SparseImage();
    return ParseHexDump(ReadFile(folder / "dump.txt"));
}

TEST(SrecCatOracleTest, ReadsOurFilesToTheSameBytes) {
    const fs::path folder = WorkFolder();
    const SparseImage samples[] = {
        MakeImage({{0, RandomBytes(2048, 1)}}),
        MakeImage({{0x700, RandomBytes(100, 2)},
                   {0xFFF7, RandomBytes(40, 3)},
                   {0x10000000, RandomBytes(37, 4)},
                   {0xFFFFFFEC, RandomBytes(20, 5)}}),
        MakeImage({{0x10000, RandomBytes(257, 6)}, {0xFFFFF0, RandomBytes(16, 7)}}),
        MakeImage({{0xFFFFF9, RandomBytes(33, 8)}, {0x1FFFF, {1}}}),
    };
    bool crlf = false;
    for (const SparseImage &sample : samples) {
        crlf = !crlf;
        WriteFile(folder / "ours.hex", WriteIntelHex(sample, crlf ? "\r\n" : "\n"));
        EXPECT_EQ(sample, SrecCatReads(folder, "ours.hex", "-intel")) << Show(sample);
        WriteFile(folder / "ours.srec", WriteSRecord(sample, "x2816", crlf ? "\n" : "\r\n"));
        EXPECT_EQ(sample, SrecCatReads(folder, "ours.srec", "-motorola")) << Show(sample);
    }

    // More records than an S5 counts: srec_cat checks our S6 against the records.
    SparseImage many;
    for (uint32_t address = 0; address < 0x20000; address += 2)
        many.Set(address, static_cast<uint8_t>(address >> 1));
    WriteFile(folder / "many.srec", WriteSRecord(many, "x2816", "\n"));
    EXPECT_TRUE(SrecCat(folder, "many.srec -motorola -o many.bin -binary"));
}

TEST(SrecCatOracleTest, OurReadingOfItsFilesGivesTheSameBytes) {
    const fs::path folder = WorkFolder();
    struct Piece {
        const char *file;
        uint32_t at;
        std::vector<uint8_t> bytes;
    };
    const Piece pieces[] = {
        {"table.bin", 0x700, RandomBytes(3000, 11)},
        {"page.bin", 0x2FF00, RandomBytes(600, 12)}, // over a 64 KiB boundary
        {"patch.bin", 0x10000000, RandomBytes(500, 13)},
        {"top.bin", 0xFFFFFF9C, RandomBytes(100, 14)}, // up to the last address
        {"low.bin", 0x8000, RandomBytes(1000, 15)},
        {"many.bin", 0x20000, RandomBytes(66000, 16)}, // as many one-byte records
    };
    for (const Piece &piece : pieces)
        WriteFile(folder / piece.file, std::string(piece.bytes.begin(), piece.bytes.end()));

    // Layouts by the pieces they hold: 32-bit, below 1 MiB (segments), 16-bit, and
    // one piece for more records than an S5 counts.
    const std::vector<size_t> all = {0, 1, 2, 3}, low = {0, 1}, small = {0, 4}, many = {5};
    const struct {
        const std::vector<size_t> &layout;
        const char *output;
        bool intel;
    } cases[] = {
        {all, "-intel", true},
        {all, "-intel -Output_Block_Size=255", true}, // records that run past a page
        {all, "-intel -Output_Block_Size=7 -execution-start-address=0x12345678", true},
        {low, "-intel -address-length=3 -execution-start-address=0x1234", true},
        {small, "-intel -address-length=2 -line-length=30", true},
        {all, "-motorola -execution-start-address=0", false},
        {small, "-motorola -address-length=2 -execution-start-address=0x1234", false},
        {low, "-motorola -address-length=3 -Output_Block_Size=250 -execution-start-address=0",
         false},
        {all, "-motorola -address-length=4 -line-length=50 -execution-start-address=0", false},
        {many, "-motorola -Output_Block_Size=1 -header=x2816 -execution-start-address=0",
         false}, // an S6 count
    };
    for (const auto &c : cases) {
        std::string arguments;
        std::vector<Block> expected;
        for (size_t index : c.layout) {
            const Piece &piece = pieces[index];
            arguments +=
                std::string(piece.file) + " -binary -offset " + std::to_string(piece.at) + " ";
            expected.push_back({piece.at, piece.bytes});
        }
        arguments += std::string("-o theirs.txt ") + c.output;
        if (!SrecCat(folder, arguments))
            continue;
        const std::string text = ReadFile(folder / "theirs.txt");
        SparseImage ours;
        const Result<void, ImageError> read =
            c.intel ? ReadIntelHex(text, ours) : ReadSRecord(text, ours);
        EXPECT_TRUE(read.Ok()) << c.output << ": line " << read.Error().line << ": "
                               << read.Error().message;
        EXPECT_EQ(MakeImage(expected), ours) << c.output << ": " << Show(ours);
    }
}

// What srec_cat writes when asked for nothing but the format: an S-record file
// then has no S7/S8/S9 (there is no start address to give), and its address
// size follows the highest address; such files read with a warning only.
TEST(SrecCatOracleTest, ItsDefaultOutputsReadToTheSameBytes) {
    const fs::path folder = WorkFolder();
    const struct {
        const char *layout;
        uint32_t at;
        const char *format;
        bool endRecord;
    } cases[] = {
        {"S19", 0, "-motorola", false},
        {"S28", 0x10000, "-motorola", false},
        {"S37", 0x1000000, "-motorola", false},
        {"Intel HEX", 0, "-intel", true},
        {"Intel HEX above 64 KiB", 0x2FFF0, "-intel", true},
    };
    unsigned seed = 20;
    for (const auto &c : cases) {
        const std::vector<uint8_t> bytes = RandomBytes(3000 + seed, seed);
        ++seed;
        WriteFile(folder / "random.bin", std::string(bytes.begin(), bytes.end()));
        if (!SrecCat(folder, "random.bin -binary -offset " + std::to_string(c.at) +
                                 " -o theirs.txt " + c.format))
            continue;
        const std::string text = ReadFile(folder / "theirs.txt");
        SparseImage ours;
        ReadSummary summary;
        const Result<void, ImageError> error = c.format[1] == 'i'
                                                   ? ReadIntelHex(text, ours, &summary)
                                                   : ReadSRecord(text, ours, &summary);
        ASSERT_TRUE(error.Ok()) << c.layout << ": line " << error.Error().line << ": "
                                << error.Error().message;
        EXPECT_EQ(MakeImage({{c.at, bytes}}), ours) << c.layout << ": " << Show(ours);
        EXPECT_EQ(c.endRecord, summary.endRecord) << c.layout;
    }
}

TEST(SrecCatOracleTest, RecordsPastA64KiBBoundaryLandWhereSrecCatPutsThem) {
    const fs::path folder = WorkFolder();
    const struct {
        const char *what;
        const char *text;
        const char *format;
    } cases[] = {
        {"no address record", ":04FFFE0001020304F5\n:00000001FF\n", "-intel"},
        {"after 04", ":020000040001F9\n:04FFFE0001020304F5\n:00000001FF\n", "-intel"},
        {"after 02", ":020000021000EC\n:04FFFE0001020304F5\n:00000001FF\n", "-intel"},
        {"after the highest 02", ":02000002FFFFFE\n:04FFFE0001020304F5\n:00000001FF\n", "-intel"},
        {"S1", "S0030000FC\nS106FFFE010203F6\nS9030000FC\n", "-motorola"},
    };
    for (const auto &c : cases) {
        WriteFile(folder / "crossing.txt", c.text);
        SparseImage ours;
        const Result<void, ImageError> read =
            c.format[1] == 'i' ? ReadIntelHex(c.text, ours) : ReadSRecord(c.text, ours);
        ASSERT_TRUE(read.Ok()) << c.what << ": " << read.Error().message;
        // srec_cat warns that a wrapped record goes back down; the bytes are what counts.
        EXPECT_EQ(SrecCatReads(folder, "crossing.txt", c.format, true), ours)
            << c.what << ": " << Show(ours);
    }
}

} // namespace
