// The real x2816 end to end on the simulated board (-p sim:chip.bin), one
// table of command x situation: the exit code, what it printed, and the chip
// and image files afterwards, byte for byte. Then Ctrl-C from outside.
#include "core/checksum.h"
#include "core/chip_parts.h"
#include "tests/cli/sim_trace.h"
#include "tests/cli/tool_process.h"
#include "tests/support/lines.h"
#include "tests/support/mask_resend.h"
#include "tests/support/pattern.h"
#include "tests/support/row_name.h"
#include "tests/support/wire_decoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr size_t CHIP = 0x800;

const Bytes IMAGE = Pattern(CHIP + 16, 11, 7); // img.bin
const Bytes CHIP_BEFORE = Pattern(CHIP, 5, 1); // chip.bin before a run

std::string Hex(const char *format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Difference lines as the tool prints them, for the chip bytes at first.. that
// differ from the image's bytes at fileOffset..
std::string Differences(const Bytes &chip, size_t first, size_t length, size_t fileOffset) {
    std::string lines;
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t want = IMAGE[fileOffset + i], got = chip[first + i];
        if (want == got)
            continue;
        if (++count <= 8)
            lines += Hex("0x%03X: file %02X, chip %02X\n", first + i, want, got);
    }
    return lines + std::to_string(count) + " of " + std::to_string(length) + " bytes differ\n";
}

// The chip with the image's bytes at fileOffset.. put at first.., through f when
// given; or, with setBits, the chip's own bytes there with those bits set.
Bytes Programmed(Bytes chip, size_t first, size_t length, size_t fileOffset,
                 uint8_t (*f)(uint8_t) = nullptr, uint8_t setBits = 0) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t &b = chip[first + i];
        if (setBits)
            b = static_cast<uint8_t>(b | setBits);
        else
            b = f ? f(IMAGE[fileOffset + i]) : IMAGE[fileOffset + i];
    }
    return chip;
}

struct Row {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    enum { Pattern, Erased, SameAsImage, ThreeBytesOff } chipStart;
    int exitCode;
    std::string err; // times masked
    std::string out;
    Bytes chipAfter;
};

const uint8_t ERASED_BYTE = 0xFF;

std::vector<Row> Rows() {
    const Bytes erased(CHIP, ERASED_BYTE);
    const std::vector<std::string> fast{"X2816SIM_WRITE_CYCLE_US=0"};
    const std::vector<std::string> quick{"X2816SIM_WRITE_CYCLE_US=500"}; // within -d 1
    // A write cycle that outlasts any run: the bytes after the first fall in
    // its cycle however long the machine keeps the tool from running.
    const std::vector<std::string> endless{
        "X2816SIM_WRITE_CYCLE_US=" +
        std::to_string(std::chrono::microseconds(2 * TOOL_RUN_LIMIT).count())};
    Bytes notBlank = CHIP_BEFORE;
    Bytes stuck = IMAGE;
    stuck.resize(CHIP);
    auto clear0 = [](uint8_t b) { return static_cast<uint8_t>(b & ~1u); };
    Bytes blankBlock = CHIP_BEFORE;
    for (size_t a = 0x400; a < 0x410; ++a)
        blankBlock[a] = 0xFF;
    Bytes firstOnly = CHIP_BEFORE;
    firstOnly[0] = IMAGE[0];
    const std::string checksum = Hex("sum16 0x%04X crc32 0x%08X\n", Sum16(CHIP_BEFORE.data(), CHIP),
                                     Crc32(CHIP_BEFORE.data(), CHIP));
    const std::string checksumFile =
        Hex("sum16 0x%04X crc32 0x%08X\n", Sum16(IMAGE.data() + 16, 0x100),
            Crc32(IMAGE.data() + 16, 0x100));

    return {
        {"write, whole chip",
         {"write", "img.bin", "-d", "0"},
         fast,
         Row::Pattern,
         0,
         "wrote and verified 2048 bytes at 0x000 in T\n",
         "",
         Programmed(CHIP_BEFORE, 0, CHIP, 0)},
        {"write, the last 2 bytes from file offset 0x10",
         {"--chip-offset", "0x7FE", "write", "img.bin", "--file-offset", "0x10", "-d", "1"},
         quick,
         Row::Pattern,
         0,
         "wrote and verified 2 bytes at 0x7FE in T\n",
         "",
         Programmed(CHIP_BEFORE, 0x7FE, 2, 0x10)},
        {"write, 3 bytes over the 0x200 boundary",
         {"write", "img.bin", "--chip-offset", "0x1FE", "--length", "3", "-d", "1"},
         quick,
         Row::Pattern,
         0,
         "wrote and verified 3 bytes at 0x1FE in T\n",
         "",
         Programmed(CHIP_BEFORE, 0x1FE, 3, 0)},
        {"write, the last byte, quiet",
         {"write", "img.bin", "--chip-offset", "2047", "--length", "1", "-q", "-d", "1"},
         quick,
         Row::Pattern,
         0,
         "",
         "",
         Programmed(CHIP_BEFORE, 0x7FF, 1, 0)},
        {"write, a file too short for the block",
         {"write", "short.bin"},
         {},
         Row::Pattern,
         3,
         "x2816: short.bin is 100 bytes; the block needs 2048 bytes from offset 0x0, a file of "
         "at least 2048 bytes (or give --length)\n",
         "",
         CHIP_BEFORE},
        {"write, a chip that ignores writes",
         {"write", "img.bin", "--length", "16", "-d", "0"},
         {"X2816SIM_FAULT=ignorewrites"},
         Row::Pattern,
         1,
         Differences(CHIP_BEFORE, 0, 16, 0) + "not one of the 16 programmed bytes took\n",
         "",
         CHIP_BEFORE},
        {"write, data line 0 stuck low",
         {"write", "img.bin", "--length", "0x40", "-d", "0"},
         {"X2816SIM_FAULT=stuckbit:0:0", "X2816SIM_WRITE_CYCLE_US=0"},
         Row::Pattern,
         1,
         Differences(Programmed(CHIP_BEFORE, 0, 0x40, 0, clear0), 0, 0x40, 0),
         "",
         Programmed(CHIP_BEFORE, 0, 0x40, 0, clear0)},
        {"write, a delay shorter than the write cycle loses the bytes in it",
         {"write", "img.bin", "--length", "4", "-d", "1"},
         endless,
         Row::Pattern,
         1,
         // The read-back comes within the first byte's cycle too: every byte reads
         // with bit 7 of that byte (07) inverted.
         Differences(Programmed(firstOnly, 0, 4, 0, nullptr, 0x80), 0, 4, 0) +
             "not one of the 4 programmed bytes took\n",
         "",
         firstOnly},
        {"write --skip-same, three bytes differ",
         {"write", "img.bin", "--skip-same", "-d", "1"},
         quick,
         Row::ThreeBytesOff,
         0,
         "wrote and verified 2048 bytes at 0x000 in T: 3 programmed, 2045 already right\n",
         "",
         Programmed(CHIP_BEFORE, 0, CHIP, 0)},
        {"write --skip-same with data line 0 stuck low",
         {"write", "img.bin", "--skip-same", "--length", "8", "-d", "0"},
         {"X2816SIM_FAULT=stuckbit:0:0", "X2816SIM_WRITE_CYCLE_US=0"},
         Row::SameAsImage,
         1,
         // The odd bytes read as even, so they are programmed, and stay even.
         Differences(Programmed(stuck, 0, 8, 0, clear0), 0, 8, 0) +
             "not one of the 4 programmed bytes took\n",
         "",
         Programmed(stuck, 0, 8, 0, clear0)},
        {"write --poll, a chip slower than the delay",
         {"write", "img.bin", "--poll", "--length", "4", "-d", "1"},
         endless,
         Row::Erased,
         1,
         // The first byte never turns within 1 ms; the others are lost in its cycle,
         // and all read with its bit 7 inverted, never their own.
         "4 of 4 bytes were still busy after the 1 ms delay\n" +
             Differences(Programmed(Programmed(erased, 0, 1, 0), 0, 4, 0, nullptr, 0x80), 0, 4, 0) +
             "not one of the 4 programmed bytes took\n",
         "",
         Programmed(erased, 0, 1, 0)},
        {"write --poll, a chip that never takes a byte",
         {"write", "img.bin", "--poll", "--length", "4", "-d", "1"},
         {"X2816SIM_FAULT=ignorewrites"},
         Row::Erased,
         1,
         "4 of 4 bytes were still busy after the 1 ms delay\n" + Differences(erased, 0, 4, 0) +
             "not one of the 4 programmed bytes took\n",
         "",
         erased},
        {"write, a protected m28c16 takes no byte",
         {"--chip", "m28c16", "write", "img.bin", "--length", "16", "--no-poll"},
         {"X2816SIM_PART=m28c16", "X2816SIM_FAULT=protected"},
         Row::Pattern,
         1,
         Differences(CHIP_BEFORE, 0, 16, 0) +
             "not one of the 16 programmed bytes took; the chip may be write-protected: try "
             "x2816 --chip m28c16 unlock\n",
         "",
         CHIP_BEFORE},
        // An erased chip holds 0xFF already: such a byte proves nothing either way.
        {"write, a protected m28c16 on an erased chip: its 0xFF byte does not count as taken",
         {"--chip", "m28c16", "write", "img.bin", "--file-offset", "230", "--length", "4",
          "--no-poll"},
         {"X2816SIM_PART=m28c16", "X2816SIM_FAULT=protected"},
         Row::Erased,
         1,
         Differences(erased, 0, 4, 230) + // IMAGE[232] is 0xFF
             "not one of the 4 programmed bytes took; the chip may be write-protected: try "
             "x2816 --chip m28c16 unlock\n",
         "",
         erased},
        {"unlock an m28c16: the command bytes never reach the cells",
         {"--chip", "m28c16", "unlock"},
         {"X2816SIM_PART=m28c16"},
         Row::Pattern,
         0,
         "m28c16: sent the unlock sequence: software data protection off, waited 4 ms\n"
         "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n",
         "",
         CHIP_BEFORE},
        {"test-board on a 6116 leaves the chip file alone",
         {"--chip", "6116", "test-board"},
         {"X2816SIM_PART=6116"},
         Row::Pattern,
         0,
         "test-board writes every byte in the socket: for a 6116 RAM only (an EEPROM there "
         "would lose its content)\n"
         "board test passed: data lines D0\u2013D7, address lines A0\u2013A10, 2048 cells\n",
         "",
         CHIP_BEFORE},
        {"verify, equal",
         {"verify", "img.bin"},
         {},
         Row::SameAsImage,
         0,
         "verified 2048 bytes at 0x000 against img.bin in T\n",
         "",
         {}},
        {"verify, a block that differs, more than 8 bytes",
         {"verify", "img.bin", "--chip-offset", "0x100", "--length", "0x20", "--file-offset",
          "0x8"},
         {},
         Row::Pattern,
         1,
         Differences(CHIP_BEFORE, 0x100, 0x20, 0x8),
         "",
         CHIP_BEFORE},
        {"blank, erased",
         {"blank"},
         {},
         Row::Erased,
         0,
         "blank: 2048 bytes at 0x000 all 0xFF, read in T\n",
         "",
         erased},
        {"blank, a block with data",
         {"blank", "--length", "3"},
         {},
         Row::Pattern,
         1,
         "0x000: expected FF, chip 01\n0x001: expected FF, chip 06\n0x002: expected FF, chip 0B\n3 "
         "of 3 bytes are not 0xFF\n",
         "",
         CHIP_BEFORE},
        {"erase --skip-same --poll, a block",
         {"erase", "--chip-offset", "0x400", "--length", "16", "--skip-same", "--poll"},
         {"X2816SIM_WRITE_CYCLE_US=300"},
         Row::Pattern,
         0,
         "", // checked by its start below: the busy times vary
         "",
         blankBlock},
        {"checksum of the chip",
         {"checksum"},
         {},
         Row::Pattern,
         0,
         "checksum of 2048 bytes at 0x000 of the chip, read in T\n",
         checksum,
         CHIP_BEFORE},
        {"checksum of a file's block",
         {"checksum", "img.bin", "--file-offset", "16", "--length", "0x100"},
         {},
         Row::Pattern,
         0,
         "checksum of 256 bytes of img.bin\n",
         checksumFile,
         CHIP_BEFORE},
        {"a usage error",
         {"write", "img.bin", "-d", "5000"},
         {},
         Row::Pattern,
         2,
         "x2816: --delay 5000: at most 1000 ms\nRun x2816 --help for the commands and options.\n",
         "",
         CHIP_BEFORE},
        {"a bad simulator setting",
         {"blank"},
         {"X2816SIM_FAULT=melted"},
         Row::Pattern,
         4,
         "x2816: sim: bad X2816SIM_FAULT value: melted\n",
         "",
         CHIP_BEFORE},
    };
}

// The row's files put in the folder; the chip as it starts.
Bytes Prepare(const Row &row, const ToolFolder &folder) {
    folder.Write("img.bin", IMAGE);
    folder.Write("short.bin", Bytes(100, 0x55));
    Bytes chip = row.chipStart == Row::Erased ? Bytes(CHIP, 0xFF) : CHIP_BEFORE;
    if (row.chipStart == Row::SameAsImage || row.chipStart == Row::ThreeBytesOff)
        chip.assign(IMAGE.begin(), IMAGE.begin() + CHIP);
    if (row.chipStart == Row::ThreeBytesOff) {
        chip[0x005] ^= 0x01;
        chip[0x006] ^= 0x80;
        chip[0x7FF] = 0xFF;
    }
    folder.Write("chip.bin", chip);
    return chip;
}

ToolResult RunRow(const Row &row, ToolFolder &folder, const std::string &lang = "C") {
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), {"-p", "sim:chip.bin"});
    std::vector<std::string> env = row.env;
    env.push_back("LANG=" + lang);
    return folder.Run(args, env);
}

class X2816Rows : public ::testing::TestWithParam<Row> {};

TEST_P(X2816Rows, CommandsOnTheSimulatedBoard) {
    const Row &row = GetParam();
    ToolFolder folder;
    const Bytes chip = Prepare(row, folder);
    const ToolResult r = RunRow(row, folder);
    EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
    bool resent = false;
    if (!row.err.empty() || row.args[0] != std::string("erase"))
        EXPECT_EQ(row.err, MaskResend(MaskTimes(r.err), resent));
    else
        EXPECT_EQ(0u, r.err.find("erased and verified 16 bytes at 0x400 in ")) << r.err;
    EXPECT_EQ(row.out, r.out);
    const Bytes chipAfter = row.chipAfter.empty() ? chip : row.chipAfter;
    if (resent)
        EXPECT_EQ(MaskSequencePages(chipAfter), MaskSequencePages(folder.Read("chip.bin")));
    else
        EXPECT_EQ(chipAfter, folder.Read("chip.bin"));
    EXPECT_EQ(IMAGE, folder.Read("img.bin"));
    const std::vector<std::string> files{"chip.bin", "img.bin", "short.bin"};
    EXPECT_EQ(files, folder.Names()); // nothing left behind
}

INSTANTIATE_TEST_SUITE_P(Commands, X2816Rows, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             return RowTestName(info.index, info.param.name);
                         });

// --chip sets up the simulated socket too, unless the board's own variables
// say otherwise: a write at the part's default delay then succeeds as on that
// part, and nothing hints at a protected chip.
TEST(X2816RunTest, ChipSetsTheSimulatedPartUnlessTheEnvironmentDoes) {
    struct PartRow {
        std::string name, part, port;
        std::vector<std::string> env;
        int exitCode;
    };
    std::vector<PartRow> rows;
    for (const ChipPart *p = ChipPartsBegin(); p != ChipPartsEnd(); ++p)
        rows.push_back({p->name, p->name, "sim:chip.bin", {}, 0});
    rows.push_back({"-p sim, no file named", "at28c16", "sim", {}, 0});
    // A 10 ms part answers a 1 ms delay with bytes still busy.
    rows.push_back(
        {"X2816SIM_PART wins over --chip", "at28c16", "sim:chip.bin", {"X2816SIM_PART=x2816"}, 1});
    rows.push_back({"X2816SIM_WRITE_CYCLE_US wins over --chip",
                    "at28c16",
                    "sim:chip.bin",
                    {"X2816SIM_WRITE_CYCLE_US=5000"},
                    1});
    for (const PartRow &row : rows) {
        SCOPED_TRACE(row.name);
        ToolFolder folder;
        folder.Write("img.bin", IMAGE);
        const std::string chipFile = row.port == "sim" ? "x2816sim-chip.bin" : "chip.bin";
        folder.Write(chipFile, CHIP_BEFORE);
        const ToolResult r = folder.Run(
            {"-p", row.port, "--chip", row.part, "write", "img.bin", "--length", "16"}, row.env);
        EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("protect")) << r.err;
        if (row.exitCode != 0)
            continue;
        const std::string summary = row.part + ": wrote and verified 16 bytes at 0x000 in T";
        EXPECT_EQ(summary, MaskTimes(r.err).substr(0, summary.size())) << r.err;
        EXPECT_EQ(1u, Lines(r.err).size()) << r.err;
        const bool ram = FindChipPart(row.part)->kind == PartKind::Ram; // never touches the file
        EXPECT_EQ(ram ? CHIP_BEFORE : Programmed(CHIP_BEFORE, 0, 16, 0), folder.Read(chipFile));
    }
}

bool HasCyrillic(const std::string &line) {
    return line.find_first_of("\xD0\xD1") != std::string::npos;
}

// Every row once more in Russian: the same exit code, stdout and files, and
// each line on stderr in Russian; the last lines of some word for word.
TEST(X2816RunTest, RussianGivesTheSameResultsInItsOwnWords) {
    const std::map<std::string, std::string> russian{
        {"write, whole chip", "записано и проверено 2048 байт с адреса 0x000 за T\n"},
        {"write, 3 bytes over the 0x200 boundary",
         "записано и проверено 3 байта с адреса 0x1FE за T\n"},
        {"write, a file too short for the block",
         "x2816: в short.bin 100 байт, а блоку со смещения 0x0 нужно 2048 байт: файл должен быть "
         "не короче 2048 байт (или укажите --length)\n"},
        {"verify, a block that differs, more than 8 bytes",
         "0x107: файл AC, ПЗУ 24\n31 из 32 байт не совпадает\n"},
        {"blank, a block with data",
         "0x000: ожидалось FF, ПЗУ 01\n0x001: ожидалось FF, ПЗУ 06\n0x002: ожидалось FF, ПЗУ 0B\n3 "
         "из 3 байт не равны 0xFF\n"},
        {"a usage error", "Команды и параметры: x2816 --help\n"},
    };
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        ToolFolder english, inRussian;
        Prepare(row, english);
        Prepare(row, inRussian);
        const ToolResult en = RunRow(row, english, "C");
        const ToolResult ru = RunRow(row, inRussian, "ru_RU.UTF-8");
        EXPECT_EQ(en.exitCode, ru.exitCode);
        EXPECT_EQ(en.out, ru.out);
        bool enResent = false, ruResent = false;
        MaskResend(en.err, enResent);
        MaskResend(ru.err, ruResent);
        if (enResent || ruResent)
            EXPECT_EQ(MaskSequencePages(english.Read("chip.bin")),
                      MaskSequencePages(inRussian.Read("chip.bin")));
        else
            EXPECT_EQ(english.Read("chip.bin"), inRussian.Read("chip.bin"));
        const std::vector<std::string> enLines = Lines(en.err), ruLines = Lines(ru.err);
        EXPECT_EQ(enLines.size(), ruLines.size()) << ru.err;
        for (const std::string &line : ruLines)
            EXPECT_TRUE(HasCyrillic(line)) << line;
        const auto exact = russian.find(row.name);
        if (exact != russian.end()) {
            const std::string err = MaskTimes(ru.err);
            EXPECT_GE(err.size(), exact->second.size());
            EXPECT_EQ(exact->second,
                      err.substr(err.size() - std::min(err.size(), exact->second.size())));
        }
    }
}

// text from the character set codeset to UTF-8, as a terminal in that locale shows it.
std::string FromCodeset(const std::string &text, const std::string &codeset) {
    const iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "(no " + codeset + ")";
    std::string out(text.size() * 4, '\0');
    char *in = const_cast<char *>(text.data()), *to = out.data();
    size_t left = text.size(), room = out.size();
    const bool whole = iconv(cd, &in, &left, &to, &room) != static_cast<size_t>(-1);
    iconv_close(cd);
    return whole ? out.substr(0, out.size() - room) : "(not " + codeset + ")";
}

// Each line in the terminal's character set and in one language: the system's
// words (strerror) where they are in the line's language, else the table's.
// Whether a locale is installed decides which words come, so a row takes either.
TEST(X2816RunTest, LocalesGetTheirCharacterSetAndLinesInOneLanguage) {
    const std::string missing = "не удаётся открыть missing.bin: ";
    const std::vector<std::string> noEntry = {"нет такого файла или каталога",
                                              "Нет такого файла или каталога"};
    const struct {
        const char *name;
        std::vector<std::string> env;
        std::string codeset; // of the output
        std::string start;   // of stderr, in UTF-8
        std::vector<std::string> reasons;
    } rows[] = {
        {"KOI8-R", {"LANG=ru_RU.KOI8-R"}, "KOI8-R", missing, noEntry},
        {"CP1251", {"LANG=ru_RU.CP1251"}, "CP1251", missing, noEntry},
        // Russian cannot be shown in Latin-1: English, as the C library's.
        {"Latin-1",
         {"LANG=ru_RU.ISO-8859-1"},
         "ISO-8859-1",
         "cannot open missing.bin: ",
         {"No such file or directory"}},
        // No Russian locale installed (none where the C library looks): its
        // words are English, the table's stand in.
        {"ru_RU not installed",
         {"LANG=ru_RU.UTF-8", "LOCPATH=/nonexistent"},
         "UTF-8",
         missing,
         {noEntry[0]}},
        // German first in LANGUAGE: the tool speaks Russian, and so do the
        // system's words in its line.
        {"LANGUAGE=de:ru", {"LANGUAGE=de:ru", "LANG=ru_RU.UTF-8"}, "UTF-8", missing, noEntry},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ToolFolder folder;
        std::vector<std::string> env = {"LC_ALL=", "LC_CTYPE=", "LC_MESSAGES=", "LANGUAGE="};
        env.insert(env.end(), row.env.begin(), row.env.end());
        const ToolResult r = folder.Run({"-p", "sim:chip.bin", "verify", "missing.bin"}, env);
        EXPECT_EQ(3, r.exitCode);
        const std::string err = FromCodeset(r.err, row.codeset);
        bool known = false;
        for (const std::string &reason : row.reasons)
            known = known || err == "x2816: " + row.start + reason + "\n";
        EXPECT_TRUE(known) << err;
        EXPECT_FALSE(folder.Exists("chip.bin"));
    }
    // The chip's bytes to stdout go as they are, though they read as UTF-8.
    ToolFolder folder;
    const Bytes chip = {0xD0, 0x9F, 0xD0, 0x97, 0xD0, 0xA3};
    Bytes whole(CHIP, 0xFF);
    std::copy(chip.begin(), chip.end(), whole.begin());
    folder.Write("chip.bin", whole);
    const ToolResult r = folder.Run({"-p", "sim:chip.bin", "read", "-", "--length", "6", "-q"},
                                    {"LC_ALL=", "LANG=ru_RU.KOI8-R"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(std::string(chip.begin(), chip.end()), r.out);
    EXPECT_EQ(whole, folder.Read("chip.bin"));
}

// A bad option in Russian: the table's words, never the option parser's English.
TEST(X2816RunTest, BadOptionsAreWordedByTheTableInRussian) {
    const std::vector<std::vector<std::string>> uses{
        {"blank", "--quiet=x"}, {"blank", "--help=x"}, {"erase", "--skip-same=maybe"},
        {"blank", "--bogus"},   {"blank", "-p"},       {"blank", "--length"},
        {"--port=", "blank"},   {"-q=1", "blank"},     {"write", "a", "-d"},
    };
    for (const std::vector<std::string> &args : uses) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ToolFolder folder;
        const ToolResult r = folder.Run(args, {"LANG=ru_RU.UTF-8"});
        EXPECT_EQ(2, r.exitCode);
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(2u, lines.size()) << r.err;
        EXPECT_EQ(0u, lines[0].rfind("x2816: ", 0)) << lines[0];
        EXPECT_TRUE(HasCyrillic(lines[0])) << lines[0];
        for (const char *word : {"Could", "convert", "required", "missing", "xtras", "following",
                                 "argument", "Expected", "needs", "value"})
            EXPECT_EQ(std::string::npos, r.err.find(word)) << r.err;
    }
}

TEST(X2816RunTest, ReadMakesTheFileExactlyTheBlockOrFillsItInPlace) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BEFORE);
    folder.Write("old.bin", Bytes(4096, 0xAA));
    folder.Write("inplace.bin", Bytes(64, 0xAA));

    ToolResult r = folder.Run({"-p", "sim:chip.bin", "read", "new.bin"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("read 2048 bytes at 0x000 into new.bin in T\n", MaskTimes(r.err));
    EXPECT_EQ(CHIP_BEFORE, folder.Read("new.bin"));

    // Replaced whole, not written over: the old tail goes.
    r = folder.Run({"-p", "sim:chip.bin", "read", "old.bin", "--chip-offset", "0x7F0"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(Bytes(CHIP_BEFORE.begin() + 0x7F0, CHIP_BEFORE.end()), folder.Read("old.bin"));

    r = folder.Run({"-p", "sim:chip.bin", "read", "inplace.bin", "--chip-offset", "0x10",
                    "--length", "8", "--file-offset", "4"});
    EXPECT_EQ(0, r.exitCode);
    Bytes want(64, 0xAA);
    std::copy(CHIP_BEFORE.begin() + 0x10, CHIP_BEFORE.begin() + 0x18, want.begin() + 4);
    EXPECT_EQ(want, folder.Read("inplace.bin"));

    // A folder that does not exist: nothing is half-written anywhere.
    r = folder.Run({"-p", "sim:chip.bin", "read", "no/such/dir.bin"});
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: cannot create a temporary file in no/such for no/such/dir.bin: No such "
              "file or directory\n",
              r.err);
    const std::vector<std::string> files{"chip.bin", "inplace.bin", "new.bin", "old.bin"};
    EXPECT_EQ(files, folder.Names());
}

// A limit on the size of the files written by the children started meanwhile
// (they inherit it), with SIGXFSZ at its default, as a shell leaves it: the
// tool ignores it itself, so that a write past the limit fails with EFBIG
// instead of killing it.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        holds_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Holds() const { return holds_; }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool holds_ = false;
};

TEST(X2816RunTest, ReadWhoseFileCannotBeWrittenLeavesTheOldFileAsItWas) {
    // The chip's whole block is 2048 raw bytes and about 5.6 KB of records;
    // no file may grow past 1 KB.
    for (const char *name : {"old.bin", "old.hex", "old.s19"}) {
        SCOPED_TRACE(name);
        ToolFolder folder;
        folder.Write("chip.bin", CHIP_BEFORE);
        const Bytes old = Pattern(700, 3, 9);
        folder.Write(name, old);
        ToolResult r;
        {
            FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.Holds());
            r = folder.Run({"-p", "sim:chip.bin", "read", name});
        }
        EXPECT_EQ(3, r.exitCode);
        EXPECT_EQ("x2816: cannot write " + std::string(name) + ": File too large\n", r.err);
        EXPECT_EQ(old, folder.Read(name));
        const std::vector<std::string> files{"chip.bin", name};
        EXPECT_EQ(files, folder.Names());
    }
}

// The simulated chip goes to its file at the end; when that fails the run does.
TEST(X2816RunTest, ASimChipFileThatCannotBeSavedIsAPortError) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    folder.Write("chip.bin", CHIP_BEFORE);
    ToolResult r;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Holds());
        r = folder.Run({"-p", "sim:chip.bin", "write", "img.bin", "--length", "4", "-d", "0"},
                       {"X2816SIM_WRITE_CYCLE_US=0"});
    }
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("wrote and verified 4 bytes at 0x000 in T\n"
              "x2816: sim: the chip is not saved: cannot write chip.bin: File too large\n",
              MaskTimes(r.err));
    // Saved by way of a temporary file: the old chip file stays whole.
    EXPECT_EQ(CHIP_BEFORE, folder.Read("chip.bin"));
    {
        FileSizeLimit limit(1024);
        r = folder.Run({"-p", "sim:new.bin", "blank"});
    }
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("x2816: sim: new.bin cannot be created: nothing done\n", r.err);
    const std::vector<std::string> files{"chip.bin", "img.bin"};
    EXPECT_EQ(files, folder.Names()) << "no chip file cut short, no temporary file";
}

// The chip goes to its file only when a byte was programmed: a verify leaves
// the file itself, not only its bytes, as it was.
TEST(X2816RunTest, VerifyLeavesTheSimChipFileUntouched) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    folder.Write("chip.bin", Bytes(IMAGE.begin(), IMAGE.begin() + CHIP));
    const std::string chip = folder.Path("chip.bin");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}}; // any rewrite shows
    ASSERT_EQ(0, utimensat(AT_FDCWD, chip.c_str(), old, 0));
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(0, stat(chip.c_str(), &before));
    EXPECT_EQ(0, folder.Run({"-p", "sim:chip.bin", "verify", "img.bin"}).exitCode);
    ASSERT_EQ(0, stat(chip.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "verify replaced the chip file";
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec) << "verify rewrote the chip file";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "verify rewrote the chip file";
}

TEST(X2816RunTest, PortErrorsBeforeAnythingIsDone) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    folder.Write("bad-chip.bin", Bytes(100, 0));
    // A file error comes first: the simulated board's chip file is not even created.
    ToolResult r = folder.Run({"-p", "sim:new-chip.bin", "verify", "missing.bin"});
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: cannot open missing.bin: No such file or directory\n", r.err);
    EXPECT_FALSE(folder.Exists("new-chip.bin"));

    r = folder.Run({"-p", "sim:bad-chip.bin", "blank"});
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("x2816: sim: bad-chip.bin is not a 2048-byte chip file: left as it was, nothing "
              "done\n",
              r.err);
    EXPECT_EQ(Bytes(100, 0), folder.Read("bad-chip.bin"));
}

// img.bin written onto sim:chipFile, slowly (4 s for the whole image), the
// board traced into trace.txt; once `bytes` bytes are programmed.
std::unique_ptr<ChildProcess> StartSlowWrite(ToolFolder &folder, const std::string &chipFile,
                                             uint32_t bytes) {
    folder.Write("img.bin", IMAGE);
    auto child =
        folder.Start({"-p", "sim:" + chipFile, "write", "img.bin", "-d", "2"},
                     {"X2816SIM_WRITE_CYCLE_US=500", "X2816SIM_TRACE=" + folder.Path("trace.txt")});
    EXPECT_TRUE(WaitFor([&] { return TraceSoFar(folder.Path("trace.txt")).programmed >= bytes; },
                        std::chrono::seconds(20)));
    return child;
}

// The chip file is a running tool's: a second one touches nothing. (From a
// folder of its own: each folder keeps one run's output.)
void ExpectInUse(const std::string &chip, const char *rule) {
    ToolFolder elsewhere;
    const ToolResult second = elsewhere.Run({"-p", "sim:" + chip, "erase", "-d", "0"});
    EXPECT_EQ(4, second.exitCode) << rule;
    EXPECT_EQ("x2816: sim: " + chip + " is in use by another program: nothing done\n", second.err)
        << rule;
}

TEST(X2816RunTest, CtrlCDuringAWriteStopsAfterTheCurrentByte) {
    ToolFolder folder;
    folder.Write("chip.bin", Bytes(CHIP, 0xFF));
    const auto child = StartSlowWrite(folder, "chip.bin", 100);
    ExpectInUse(folder.Path("chip.bin"), "the lock on the chip file of a running tool");
    child->Signal(SIGINT);
    const ToolResult r = folder.Wait(*child);
    EXPECT_EQ(130, r.exitCode);

    const TraceSoFar trace(folder.Path("trace.txt"));
    const uint32_t n = trace.programmed;
    EXPECT_LT(n, CHIP);
    EXPECT_EQ(Hex("interrupted: %u of 2048 bytes programmed, up to 0x%03X\n", n, n - 1), r.err);
    // At rest: the chip deselected, its write strobe high, the last load complete.
    EXPECT_EQ(CTRL_IDLE, trace.registers.control);
    EXPECT_TRUE(trace.registers.addressHigh & WRITE_STROBE_BIT);
    EXPECT_EQ("W 37A 04", trace.lastLine); // REG_ADDR_LOW's select after its strobe
    // The chip file holds the bytes before the stop and none after it.
    Bytes want(CHIP, 0xFF);
    std::copy(IMAGE.begin(), IMAGE.begin() + n, want.begin());
    EXPECT_EQ(want, folder.Read("chip.bin"));
}

// Whether the process sleeps in that system call now, by /proc/PID/syscall.
bool BlockedIn(pid_t pid, long call) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return static_cast<bool>(in >> number) && number == call;
}

// A stop while the tool waits on input or output ends the wait: a terminal
// nobody types on, a FIFO with nobody at its other end. Nothing is left
// behind, and the chip is as it was.
TEST(X2816RunTest, AStopEndsAWaitOnInputOrOutput) {
    const std::string loadingStdin =
        "interrupted: while loading stdin, before the port was opened; nothing done on the chip\n";
    const struct {
        const char *name;
        std::vector<std::string> args;
        bool fromTerminal; // else the FIFO "fifo" in the folder
        long call;         // where it waits
        int signal;
        int exitCode;
        std::string err;
    } rows[] = {
        {"write - from a terminal, Ctrl-C",
         {"write", "-"},
         true,
         SYS_read,
         SIGINT,
         130,
         loadingStdin},
        {"write - from a terminal, Ctrl-\\",
         {"write", "-"},
         true,
         SYS_read,
         SIGQUIT,
         131,
         loadingStdin},
        {"read into a FIFO nobody reads",
         {"read", "fifo"},
         false,
         SYS_openat,
         SIGINT,
         130,
         "interrupted: 2048 of 2048 bytes read; fifo left as it was\n"},
        {"verify a FIFO nobody writes",
         {"verify", "fifo"},
         false,
         SYS_openat,
         SIGTERM,
         143,
         "interrupted: while loading fifo, before the port was opened; nothing done on the "
         "chip\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ToolFolder folder;
        folder.Write("chip.bin", CHIP_BEFORE);
        ToolFolder::Streams streams;
        int master = -1;
        if (row.fromTerminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(0, grantpt(master));
            ASSERT_EQ(0, unlockpt(master));
            streams.in = ptsname(master);
        } else {
            ASSERT_EQ(0, mkfifo(folder.Path("fifo").c_str(), 0600));
        }
        const auto child = folder.Start({"-p", "sim:chip.bin", row.args[0], row.args[1]},
                                        {"X2816SIM_WRITE_CYCLE_US=0"}, streams);
        ASSERT_TRUE(
            WaitFor([&] { return BlockedIn(child->Pid(), row.call); }, std::chrono::seconds(20)));
        child->Signal(row.signal);
        const ToolResult r = folder.Wait(*child);
        if (master >= 0)
            close(master);
        EXPECT_EQ(row.exitCode, r.exitCode);
        EXPECT_EQ(row.err, r.err);
        EXPECT_EQ(CHIP_BEFORE, folder.Read("chip.bin"));
        std::vector<std::string> names{"chip.bin"};
        if (!row.fromTerminal)
            names.push_back("fifo");
        EXPECT_EQ(names, folder.Names());
    }
}

// A chip file the run makes anew is held from the start too.
TEST(X2816RunTest, ANewSimChipFileIsInUseWhileTheRunThatMadeItGoesOn) {
    ToolFolder folder;
    const auto child = StartSlowWrite(folder, "new.bin", 1);
    ExpectInUse(folder.Path("new.bin"), "the lock on a chip file made anew");
    child->Signal(SIGINT);
    EXPECT_EQ(130, folder.Wait(*child).exitCode);
}

} // namespace

namespace {

std::string Text(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

Bytes Of(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

TEST(X2816RunTest, RecordFilesPatchTheirBytesAndRoundTrip) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BEFORE);
    // Three bytes at 0x10 and one at 0x7FF; S-records: two bytes at 0x8100.
    folder.Write("patch.hex", Of(":03001000A1B2C3D7\n:0107FF00D425\n:00000001FF\n"));
    folder.Write("patch.s19", Of("S1058100EEEE9D\nS9030000FC\n"));
    const std::vector<std::string> quick{"X2816SIM_WRITE_CYCLE_US=0"};
    auto run = [&](std::vector<std::string> args) {
        if (args[0] == "write")
            args.insert(args.end(), {"-d", "1"});
        args.insert(args.begin(), {"-p", "sim:chip.bin"});
        return folder.Run(args, quick);
    };

    ToolResult r = run({"write", "patch.hex"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("wrote and verified 4 bytes at 0x000 in T: 4 of the image's bytes in the block, 0 "
              "outside it\n",
              MaskTimes(r.err));
    Bytes want = CHIP_BEFORE;
    want[0x10] = 0xA1, want[0x11] = 0xB2, want[0x12] = 0xC3, want[0x7FF] = 0xD4;
    EXPECT_EQ(want, folder.Read("chip.bin"));

    // The image at 0x8100 onto chip 0x20 (named by -f, whatever the extension).
    folder.Write("patch.txt", folder.Read("patch.s19"));
    r = run({"write", "patch.txt", "-f", "srec", "--file-offset", "0x8100", "--chip-offset", "0x21",
             "--length", "1"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("wrote and verified 1 byte at 0x021 in T: 1 of the image's bytes in the block, 1 "
              "outside it\n",
              MaskTimes(r.err));
    want[0x21] = 0xEE;
    EXPECT_EQ(want, folder.Read("chip.bin"));

    r = run({"verify", "patch.hex"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    r = run({"checksum", "patch.hex", "--length", "0x12"});
    const uint8_t used[] = {0xA1, 0xB2}; // not C3 at 0x12, nor D4 at 0x7FF
    EXPECT_EQ(Hex("sum16 0x%04X crc32 0x%08X\n", Sum16(used, 2), Crc32(used, 2)), r.out);
    EXPECT_EQ("checksum of 2 bytes of patch.hex (2 of the image's bytes in the block, 2 outside "
              "it)\n",
              r.err);

    // read to both formats, then write each back onto an erased chip: the same chip.
    for (const char *name : {"all.hex", "all.s19"}) {
        r = run({"read", name});
        EXPECT_EQ(0, r.exitCode) << r.err;
        folder.Write("chip.bin", Bytes(CHIP, 0xFF));
        r = run({"write", name, "--poll"});
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(want, folder.Read("chip.bin")) << name;
    }
    // 128 data records of 16 bytes (43 characters and LF), then the end.
    const std::string hex = Text(folder.Read("all.hex"));
    ASSERT_EQ(128 * 44 + 12u, hex.size());
    EXPECT_EQ(":1000000001060B10", hex.substr(0, 17));
    EXPECT_EQ(":1007F000", hex.substr(127 * 44, 9));
    EXPECT_EQ(":00000001FF\n", hex.substr(128 * 44));
    const std::string s19 = Text(folder.Read("all.s19"));
    EXPECT_EQ("S00800007832383136AE\nS1130000", s19.substr(0, 29)); // header "x2816"
    EXPECT_EQ("\nS50300807C\nS9030000FC\n", s19.substr(s19.size() - 23));
}

TEST(X2816RunTest, RecordFilesAtAFileOffsetHoldTheBlockAtThatAddress) {
    // The block at chip 0x10..0x2F as image addresses 0x8000..0x801F: read puts
    // its records there, and verify and write take them from there.
    const std::vector<std::string> block{"--file-offset", "0x8000",   "--chip-offset",
                                         "0x10",          "--length", "0x20"};
    const struct {
        const char *name;
        std::vector<std::string> recordStarts; // each line up to its data
    } formats[] = {
        {"block.hex", {":10800000", ":10801000", ":00000001FF"}},
        {"block.s19", {"S0", "S1138000", "S1138010", "S5030002FA", "S9030000FC"}},
    };
    for (const auto &format : formats) {
        SCOPED_TRACE(format.name);
        ToolFolder folder;
        folder.Write("chip.bin", CHIP_BEFORE);
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"-p", "sim:chip.bin"});
            args.insert(args.end(), block.begin(), block.end());
            return folder.Run(args, {"X2816SIM_WRITE_CYCLE_US=0"});
        };
        ToolResult r = run({"read", format.name});
        ASSERT_EQ(0, r.exitCode) << r.err;
        std::istringstream lines(Text(folder.Read(format.name)));
        const std::vector<std::string> &want = format.recordStarts;
        std::vector<std::string> starts;
        for (std::string line; std::getline(lines, line);) {
            const size_t i = starts.size();
            starts.push_back(i < want.size() ? line.substr(0, want[i].size()) : line);
        }
        EXPECT_EQ(want, starts);

        r = run({"verify", format.name});
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(std::string("verified 32 bytes at 0x010 against ") + format.name +
                      " in T: 32 of the image's bytes in the block, 0 outside it\n",
                  MaskTimes(r.err));
        folder.Write("chip.bin", Bytes(CHIP, 0xFF));
        r = run({"write", format.name, "-d", "1"});
        EXPECT_EQ(0, r.exitCode) << r.err;
        Bytes chip(CHIP, 0xFF);
        std::copy(CHIP_BEFORE.begin() + 0x10, CHIP_BEFORE.begin() + 0x30, chip.begin() + 0x10);
        EXPECT_EQ(chip, folder.Read("chip.bin"));
    }
}

// write --watch, end to end: each change of the file, in place or by a rename
// over it, is one more write that programs exactly the changed bytes; a
// broken version is reported and the watch goes on; Ctrl-C while it waits is
// the normal end (0), during a write an interrupt (130).
class X2816WatchTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_.Write("rom.bin", rom_);
        folder_.Write("chip.bin", Bytes(CHIP, 0xFF));
    }
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string> &more,
                                        const char *writeCycleUs) {
        std::vector<std::string> args{"-p", "sim:chip.bin", "write", "rom.bin", "--watch"};
        args.insert(args.end(), more.begin(), more.end());
        return folder_.Start(args, {std::string("X2816SIM_WRITE_CYCLE_US=") + writeCycleUs,
                                    "X2816SIM_TRACE=" + folder_.Path("trace.txt")});
    }
    std::string Err() const { return Text(folder_.Read(".stderr")); }
    // The n-th line of stderr that starts with `start` (from 1), or "" while there is none.
    std::string Line(const std::string &start, size_t n) const {
        std::istringstream lines(Err());
        size_t seen = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0 && ++seen == n)
                return line;
        return std::string();
    }
    // Waits for that line.
    bool WaitForLine(const std::string &start, size_t n) const {
        return WaitFor([&] { return !Line(start, n).empty(); }, std::chrono::seconds(20));
    }
    // The file changed at the given addresses, written in place or renamed over.
    void Change(const std::vector<uint16_t> &at, bool inPlace) {
        for (const uint16_t a : at)
            rom_[a] = static_cast<uint8_t>(~rom_[a]);
        if (inPlace) { // one write over the old bytes, as a save that keeps the file
            const int fd = open(folder_.Path("rom.bin").c_str(), O_WRONLY);
            ASSERT_LE(0, fd);
            EXPECT_EQ(static_cast<ssize_t>(rom_.size()), write(fd, rom_.data(), rom_.size()));
            close(fd);
            return;
        }
        folder_.Write("rom.new", rom_);
        ASSERT_EQ(0, std::rename(folder_.Path("rom.new").c_str(), folder_.Path("rom.bin").c_str()));
    }
    // The same in place, as a save that writes the file in two halves 5 ms apart.
    void ChangeInTwoWrites(const std::vector<uint16_t> &at) {
        for (const uint16_t a : at)
            rom_[a] = static_cast<uint8_t>(~rom_[a]);
        const int fd = open(folder_.Path("rom.bin").c_str(), O_WRONLY);
        ASSERT_LE(0, fd);
        const size_t half = rom_.size() / 2;
        EXPECT_EQ(static_cast<ssize_t>(half), write(fd, rom_.data(), half));
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the save's own pause
        EXPECT_EQ(static_cast<ssize_t>(half), write(fd, rom_.data() + half, half));
        close(fd);
    }

    ToolFolder folder_;
    Bytes rom_ = Pattern(CHIP, 7, 3);
};

TEST_F(X2816WatchTest, EachChangeIsAWriteOfExactlyTheChangedBytesAndCtrlCWhileWaitingIsExitZero) {
    const auto child = Start({"--poll", "-d", "5"}, "0");
    ASSERT_TRUE(WaitForLine("wrote and verified 2048 bytes", 1)) << Err();
    std::vector<uint16_t> programmed = wire::Addresses(0, CHIP);
    EXPECT_EQ(programmed, TraceSoFar(folder_.Path("trace.txt")).programmedAt);

    const struct {
        std::vector<uint16_t> at;
        bool inPlace;
        const char *summary;
    } changes[] = {
        {{0x001, 0x400, 0x7FF}, true, ": 3 programmed, 2045 already right"},
        {{0x010, 0x011}, false, ": 2 programmed, 2046 already right"},
    };
    size_t writes = 1;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.summary);
        Change(c.at, c.inPlace);
        ASSERT_TRUE(WaitForLine("wrote and verified", ++writes)) << Err();
        programmed.insert(programmed.end(), c.at.begin(), c.at.end());
        EXPECT_EQ(programmed, TraceSoFar(folder_.Path("trace.txt")).programmedAt)
            << (c.inPlace ? "in place" : "renamed over");
        EXPECT_NE(std::string::npos, Err().find(c.summary))
            << "a later version programs only the bytes that changed\n"
            << Err();
    }
    // A save that pauses between its writes is still one change once it is quiet.
    ChangeInTwoWrites({0x100, 0x500});
    ASSERT_TRUE(WaitForLine("wrote and verified", ++writes)) << Err();
    EXPECT_NE(std::string::npos,
              Line("wrote and verified", writes).find(": 2 programmed, 2046 already right"))
        << "a save in two writes 5 ms apart is one change, written once it is quiet\n"
        << Err();
    programmed.insert(programmed.end(), {0x100, 0x500});
    EXPECT_EQ(programmed, TraceSoFar(folder_.Path("trace.txt")).programmedAt);

    // A save under way, the file cut short for a moment past the quiet period:
    // read again, not an error, and written once whole.
    folder_.Write("rom.bin", Bytes(rom_.begin(), rom_.begin() + 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the save's own pause
    Change({0x200}, true);
    ASSERT_TRUE(WaitForLine("wrote and verified", ++writes)) << Err();
    EXPECT_NE(std::string::npos,
              Line("wrote and verified", writes).find(": 1 programmed, 2047 already right"))
        << Err();
    EXPECT_EQ(std::string::npos, Err().find("x2816: rom.bin is 100 bytes"))
        << "a version that cannot be read is read again before it counts as an error\n"
        << Err();

    // A version cut short (a save under way that never ends) is reported once
    // it stays so; the next good version is written.
    folder_.Write("rom.bin", Bytes(rom_.begin(), rom_.begin() + 100));
    ASSERT_TRUE(WaitForLine("x2816: rom.bin is 100 bytes", 1)) << Err();
    Change({0x123}, false);
    ASSERT_TRUE(WaitForLine("wrote and verified", ++writes)) << Err();
    EXPECT_NE(std::string::npos, Err().find(": 1 programmed, 2047 already right")) << Err();

    child->Signal(SIGINT);
    const ToolResult r = folder_.Wait(*child);
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(rom_, folder_.Read("chip.bin"));
    // One line per write and the one error; nothing else.
    std::istringstream lines(r.err);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        ++count;
    EXPECT_EQ(writes + 1, count) << r.err;
}

// The simulated chip goes to its file when the watch ends; when that fails, so does the run.
TEST_F(X2816WatchTest, ASimChipFileThatCannotBeSavedEndsTheWatchWithAPortError) {
    ToolResult r;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Holds());
        const auto child = Start({"-d", "0"}, "0");
        ASSERT_TRUE(WaitForLine("wrote and verified 2048 bytes", 1)) << Err();
        child->Signal(SIGINT);
        r = folder_.Wait(*child);
    }
    EXPECT_EQ(4, r.exitCode) << r.err;
    EXPECT_NE(
        std::string::npos,
        r.err.find("\nx2816: sim: the chip is not saved: cannot write chip.bin: File too large\n"))
        << r.err;
}

// Intel HEX lines of 16 bytes from address 0, without the end record.
std::vector<std::string> HexLines(const Bytes &data) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < data.size(); at += 16) {
        const size_t n = std::min<size_t>(16, data.size() - at);
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::string line = Hex(":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
        for (size_t i = 0; i < n; ++i) {
            line += Hex("%02X", data[at + i]);
            sum += data[at + i];
        }
        lines.push_back(line + Hex("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF));
    }
    return lines;
}

std::string Joined(const std::vector<std::string> &lines, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        text += lines[i];
    return text;
}

// What builds and editors do around a watched file, each followed by exactly
// one write of the new version: a folder removed and made again (make clean),
// a file reached through a link, a record file saved in two steps.
TEST(X2816WatchCases, EachNewVersionIsWrittenOnceWhole) {
    const Bytes first = Pattern(64, 7, 3), second = Pattern(64, 13, 5);
    const std::string endRecord = ":00000001FF\n";
    struct Case {
        const char *name;
        std::string watched; // the name given to --watch
        std::string file;    // where the file's bytes are
        bool hex;
        // The new version put in place; waitForLine waits for stderr's line.
        std::function<void(ToolFolder &, const std::function<bool(const std::string &)> &)> change;
        std::string told; // a line between the two writes
    };
    const auto writeNew = [&](ToolFolder &f, const std::string &name) {
        f.Write(name + ".new", second);
        ASSERT_EQ(0, std::rename(f.Path(name + ".new").c_str(), f.Path(name).c_str()));
    };
    const Case cases[] = {
        {"the folder removed and made again", "out/rom.bin", "out/rom.bin", false,
         [&](ToolFolder &f, const std::function<bool(const std::string &)> &waitForLine) {
             std::filesystem::remove_all(f.Path("out"));
             ASSERT_TRUE(waitForLine("x2816: warning: the folder of"));
             mkdir(f.Path("out").c_str(), 0755);
             f.Write("out/rom.bin", second);
         },
         "x2816: warning: the folder of out/rom.bin is gone; waiting for it to come back"},
        {"a link to a file in another folder, saved there", "rom.bin", "real/rom.bin", false,
         [&](ToolFolder &f, const std::function<bool(const std::string &)> &) {
             writeNew(f, "real/rom.bin");
         },
         ""},
        {"a record file saved in two steps, cut at a line end", "rom.hex", "rom.hex", true,
         [&](ToolFolder &f, const std::function<bool(const std::string &)> &) {
             // The second step comes once the tool has read the first.
             const int notify = inotify_init1(IN_CLOEXEC);
             ASSERT_LE(0, notify);
             inotify_add_watch(notify, f.Path(".").c_str(), IN_CLOSE_NOWRITE);
             const std::vector<std::string> lines = HexLines(second);
             f.Write("rom.hex", Of(Joined(lines, 0, 2)));
             bool read = false;
             while (!read) {
                 pollfd ready{notify, POLLIN, 0};
                 ASSERT_EQ(1, poll(&ready, 1, 20000)) << "the tool never read the first step";
                 alignas(inotify_event) char events[4096];
                 const ssize_t size = ::read(notify, events, sizeof events);
                 for (ssize_t at = 0; at < size;) {
                     const auto *e = reinterpret_cast<const inotify_event *>(events + at);
                     read = read || (e->len > 0 && std::string(e->name) == "rom.hex");
                     at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                 }
             }
             close(notify);
             std::ofstream(f.Path("rom.hex"), std::ios::app)
                 << Joined(lines, 2, lines.size()) << endRecord;
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder folder;
        folder.Write("chip.bin", Bytes(CHIP, 0xFF));
        mkdir(folder.Path("out").c_str(), 0755);
        mkdir(folder.Path("real").c_str(), 0755);
        if (c.hex)
            folder.Write(c.file, Of(Joined(HexLines(first), 0, 4) + endRecord));
        else
            folder.Write(c.file, first);
        if (c.watched != c.file) {
            EXPECT_EQ(0, symlink(c.file.c_str(), folder.Path(c.watched).c_str()))
                << std::strerror(errno);
        }
        std::vector<std::string> args{"-p",      "sim:chip.bin", "write", c.watched,
                                      "--watch", "-d",           "0"};
        if (!c.hex)
            args.insert(args.end(), {"--length", "64"});
        const auto child = folder.Start(args, {"X2816SIM_WRITE_CYCLE_US=0"});
        const auto err = [&] { return Text(folder.Read(".stderr")); };
        const auto waitForLines = [&](const std::string &start, size_t n) {
            return WaitFor(
                [&] {
                    size_t seen = 0;
                    for (const std::string &line : Lines(err()))
                        seen += line.rfind(start, 0) == 0;
                    return seen >= n;
                },
                std::chrono::seconds(20));
        };
        ASSERT_TRUE(waitForLines("wrote and verified", 1)) << err();
        c.change(folder, [&](const std::string &start) { return waitForLines(start, 1); });
        if (!waitForLines("wrote and verified", 2)) {
            ADD_FAILURE() << "no second write: " << err();
            continue; // the next case all the same
        }
        child->Signal(SIGINT);
        const ToolResult r = folder.Wait(*child);
        EXPECT_EQ(0, r.exitCode) << r.err;
        Bytes want(CHIP, 0xFF);
        std::copy(second.begin(), second.end(), want.begin());
        EXPECT_EQ(want, folder.Read("chip.bin"));
        const std::vector<std::string> lines = Lines(MaskTimes(r.err));
        std::vector<std::string> expected{"wrote and verified 64 bytes at 0x000 in T"};
        if (c.hex)
            expected[0] = "wrote and verified 64 bytes at 0x000 in T: 64 of the image's bytes in "
                          "the block, 0 outside it";
        if (!c.told.empty())
            expected.push_back(c.told);
        ASSERT_EQ(expected.size() + 1, lines.size()) << r.err;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], lines[i]);
        EXPECT_EQ(0u, lines.back().rfind("wrote and verified 64 bytes at 0x000 in T", 0))
            << lines.back();
    }
}

TEST_F(X2816WatchTest, CtrlCDuringALaterWriteIsAnInterrupt) {
    folder_.Write("chip.bin", rom_); // the first write has nothing to program
    const auto child = Start({"--skip-same", "-d", "2"}, "500");
    ASSERT_TRUE(WaitForLine("wrote and verified 2048 bytes", 1)) << Err();
    Change(wire::Addresses(0, CHIP), true);
    ASSERT_TRUE(WaitFor([&] { return TraceSoFar(folder_.Path("trace.txt")).programmed >= 20; },
                        std::chrono::seconds(20)));
    child->Signal(SIGINT);
    const ToolResult r = folder_.Wait(*child);
    EXPECT_EQ(130, r.exitCode);
    const uint32_t n = TraceSoFar(folder_.Path("trace.txt")).programmed;
    EXPECT_NE(std::string::npos,
              r.err.find(Hex("interrupted: %u of 2048 bytes programmed, up to 0x%03X\n", n, n - 1)))
        << r.err;
}

TEST(X2816RunTest, BadRecordFilesAreFileErrorsBeforeThePort) {
    ToolFolder folder;
    folder.Write("bad.hex", Of(":03001000A1B2C3D8\n:00000001FF\n"));
    folder.Write("far.s19", Of("S1058100EEEE9D\nS9030000FC\n"));
    ToolResult r = folder.Run({"-p", "sim:chip.bin", "write", "bad.hex"});
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: bad.hex:1: checksum is D8, the record needs D7\n", r.err);
    r = folder.Run({"-p", "sim:chip.bin", "verify", "far.s19"});
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: far.s19: no byte of the image falls in the block, which takes the image's "
              "addresses 0x0-0x7FF; its data lies at 0x8100-0x8101 (give --file-offset)\n",
              r.err);
    EXPECT_FALSE(folder.Exists("chip.bin"));
}

// Records in a file whose name makes it raw: refused before the port, the
// chip untouched, unless -f says what the file is.
TEST(X2816RunTest, RecordsInAFileTakenAsRawAreRefusedUnlessTheFormatIsGiven) {
    const std::string hex = ":040000001122334452\r\n:00000001FF\r\n";
    const std::string srec = "S10700001122334452\nS9030000FC\n";
    const struct {
        const char *file;
        std::string text;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"firmware.mcs",
         hex,
         {"write", "firmware.mcs"},
         3,
         "x2816: firmware.mcs holds Intel HEX records, not raw bytes: give -f ihex (or -f raw to "
         "take its text as bytes); nothing done\n"},
        {"firmware.sx",
         srec,
         {"verify", "firmware.sx"},
         3,
         "x2816: firmware.sx holds S-records, not raw bytes: give -f srec (or -f raw to take its "
         "text as bytes); nothing done\n"},
        {"firmware.mcs", hex, {"write", "firmware.mcs", "-f", "ihex", "-q"}, 0, ""},
        {"firmware.mcs", hex, {"write", "firmware.mcs", "-f", "raw", "--length", "4", "-q"}, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        ToolFolder folder;
        folder.Write(c.file, Of(c.text));
        std::vector<std::string> args = {"-p", "sim:chip.bin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult r = folder.Run(args);
        EXPECT_EQ(c.exitCode, r.exitCode);
        EXPECT_EQ(c.err, r.err);
        if (c.exitCode != 0) {
            EXPECT_FALSE(folder.Exists("chip.bin")); // the port never opened
            continue;
        }
        Bytes chip = folder.Read("chip.bin");
        chip.resize(4);
        // The records' bytes, or the text's first four.
        EXPECT_EQ(c.args[3] == "ihex" ? Of("\x11\x22\x33\x44") : Of(c.text.substr(0, 4)), chip);
    }
}

TEST(X2816RunTest, FieldFilesAreTakenWithAWarningNamingTheFileOnlyWithoutTheirEnd) {
    ToolFolder folder;
    const std::string s19 = "S1058100EEEE9D\n", hex = ":0281000011115B\n";
    const struct {
        const char *rule;
        const char *file;
        std::string text;
        int exitCode;
        std::string err;
    } cases[] = {
        {"a file without its end record is read, with a warning naming it", "noend.s19", s19, 0,
         "x2816: warning: noend.s19: no end record (S7, S8 or S9), read up to the end of the "
         "file\n"},
        {"a UTF-8 byte-order mark is skipped", "noend.hex", "\xEF\xBB\xBF" + hex, 0,
         "x2816: warning: noend.hex: no end record (:00000001FF), read up to the end of the "
         "file\n"},
        {"a byte-order mark, CRLF and a ^Z after the end record are taken without a word",
         "dos.hex", "\xEF\xBB\xBF" + hex + ":00000001FF\r\n\x1A", 0, ""},
        {"a record cut inside its line is still an error", "cut.s19", s19 + "S1058102EE", 3,
         "x2816: cut.s19:2: the length byte says 5 bytes follow, the line holds 3 bytes\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        folder.Write(c.file, Of(c.text));
        const std::vector<std::string> args{"checksum", c.file, "--file-offset", "0x8100"};
        ToolResult r = folder.Run(args);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.file;
        const std::string summary =
            c.exitCode ? ""
                       : "checksum of 2 bytes of " + std::string(c.file) +
                             " (2 of the image's bytes in the block, 0 outside it)\n";
        EXPECT_EQ(c.err + summary, r.err) << c.file;
        std::vector<std::string> quiet = args;
        quiet.push_back("-q");
        r = folder.Run(quiet);
        EXPECT_EQ(c.exitCode ? c.err : "", r.err) << c.file << " -q";
    }
}

} // namespace
