// The command line: what each form parses to, and every usage error with its
// message and exit 2, decided before any file or port is touched.
#include "cli/options.h"

#include "cli/command_table.h"
#include "text/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// One run of the parser with what it wrote to each stream, so that a test can check the result,
// the messages and the silence of the other stream together.
struct Parsed {
    ParsedCommandLine result;
    std::string out, err;
};

// Takes the words after the program name and puts the name in front, as a shell would; an empty
// list therefore still gives an argc of 1. The list is passed by value, so the caller's table of
// cases is not changed.
Parsed Parse(std::vector<const char *> args) {
    args.insert(args.begin(), "x2816");
    std::ostringstream out, err;
    // The two texts start empty and are filled below, because the streams have their content only
    // once the parser has returned.
    Parsed p{ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err), "", ""};
    p.out = out.str();
    p.err = err.str();
    return p;
}

// Without --length the block runs from the chip offset to the end of the chip: offset 0x7FE leaves
// 0x800 - 0x7FE = 2 bytes, offset 2047 leaves 1, and no offset gives all 0x800. The rows also mix
// the order of options, command and file.
TEST(OptionsTest, BlockAndPortForms) {
    struct Case {
        std::vector<const char *> args;
        ToolCommand command;
        std::string file;
        uint32_t chipOffset, length, fileOffset;
        // Tells an offset of 0 that was typed from one that was left out, which the number alone
        // cannot: both leave fileOffset at 0.
        bool fileOffsetGiven;
        PortChoice::Kind kind;
        std::string where; // device, chip file, or the base in hex
    } cases[] = {
        {{"read", "a.bin"},
         ToolCommand::Read,
         "a.bin",
         0,
         0x800,
         0,
         false,
         PortChoice::Device,
         "/dev/parport0"},
        // Options before and after the command, hex and decimal numbers.
        {{"--chip-offset", "0x7FE", "write", "a.bin", "--file-offset", "16", "-p", "sim"},
         ToolCommand::Write,
         "a.bin",
         0x7FE,
         2,
         16,
         true,
         PortChoice::Sim,
         "x2816sim-chip.bin"},
        {{"verify", "-p", "sim:c.bin", "b.bin", "--length", "3", "--chip-offset", "0x1fe"},
         ToolCommand::Verify,
         "b.bin",
         0x1FE,
         3,
         0,
         false,
         PortChoice::Sim,
         "c.bin"},
        {{"blank", "--chip-offset", "2047", "-p", "/dev/parport1"},
         ToolCommand::Blank,
         "",
         0x7FF,
         1,
         0,
         false,
         PortChoice::Device,
         "/dev/parport1"},
        {{"checksum", "-p", "0xD010"},
         ToolCommand::Checksum,
         "",
         0,
         0x800,
         0,
         false,
         PortChoice::IoBase,
         "D010"},
        {{"checksum", "f.bin", "--file-offset", "0"},
         ToolCommand::Checksum,
         "f.bin",
         0,
         0x800,
         0,
         true,
         PortChoice::Device,
         "/dev/parport0"},
        // The block may end at the last byte of the 32-bit file space.
        {{"read", "a.hex", "--file-offset", "0xFFFFF800"},
         ToolCommand::Read,
         "a.hex",
         0,
         0x800,
         0xFFFFF800,
         true,
         PortChoice::Device,
         "/dev/parport0"},
        {{"erase", "--length", "0x800"},
         ToolCommand::Erase,
         "",
         0,
         0x800,
         0,
         false,
         PortChoice::Device,
         "/dev/parport0"},
    };
    for (const Case &c : cases) {
        const Parsed p = Parse(c.args);
        // An assertion rather than an expectation, since the next line dereferences the options;
        // the parser's own message is shown when there are none.
        ASSERT_TRUE(p.result.options) << c.args[0] << ": " << p.err;
        const ToolOptions &o = *p.result.options;
        EXPECT_EQ(c.command, o.command);
        EXPECT_EQ(c.file, o.file);
        EXPECT_EQ(c.chipOffset, o.chipOffset);
        EXPECT_EQ(c.length, o.length);
        EXPECT_EQ(c.fileOffset, o.fileOffset);
        EXPECT_EQ(c.fileOffsetGiven, o.fileOffsetGiven);
        EXPECT_EQ(c.kind, o.ports.front().kind);
        // Room for the four digits of a 16-bit base with its terminating zero. The text has no 0x
        // and uses capitals, so the table says "D010" for a port given as 0xD010.
        char base[8];
        std::snprintf(base, sizeof base, "%X", o.ports.front().base);
        // The field worth comparing depends on the kind of port, so the three are brought to one
        // text that a single column of the table can hold.
        const std::string where =
            o.ports.front().kind == PortChoice::Device ? o.ports.front().device
            : o.ports.front().kind == PortChoice::Sim  ? o.ports.front().chipFile
                                                       : base;
        EXPECT_EQ(c.where, where);
        // A line that parses must also do so without a word on stderr.
        EXPECT_EQ("", p.err);
    }
}

// Every long option of the help is known to the check before the parser: given
// as "--name=" it is the table's error, never the parser's own reading.
TEST(OptionsTest, EveryOptionOfTheHelpIsCheckedBeforeTheParser) {
    // Read straight from the message table, in English, so the list of names does not depend on
    // the parser under test.
    std::istringstream help(MESSAGES[static_cast<size_t>(Msg::Help)].english);
    // A set, so an option that the help shows in more than one entry is counted and tried once.
    std::set<std::string> names;
    for (std::string line; std::getline(help, line);) {
        // With a start position of 0, rfind looks at the beginning of the line only: an entry
        // starts with two spaces and a dash, and other lines are passed over.
        if (line.rfind("  -", 0) != 0)
            continue;
        // Names are taken only from the first 22 columns, where the entry itself stands; an option
        // mentioned in the description further right is not one of this line. From "  -p, --port"
        // the name is "--port", cut at the next space or comma.
        for (size_t at = line.find("--"); at != std::string::npos && at < 22;
             at = line.find("--", at + 2))
            names.insert(line.substr(at, line.find_first_of(" ,", at) - at));
    }
    // Guards the loop below, which would pass with nothing to try if the help's layout changed and
    // no name were found. A new option in the help means a new count here.
    EXPECT_EQ(16u, names.size()); // the parse of the help above still finds them all
    for (const std::string &name : names) {
        // Kept in a named string because Parse is handed a pointer into it.
        const std::string given = name + "=";
        const Parsed p = Parse({given.c_str(), "blank"});
        EXPECT_EQ(EXIT_USAGE, p.result.exitCode) << name;
        // Both messages are right, depending on the option: one that needs a value has been given
        // an empty one, and one that takes none has been given something after its name. Only the
        // start of the text is compared, as the pointer to the help follows.
        EXPECT_TRUE(p.err.rfind("x2816: " + name + ": the value is empty\n", 0) == 0 ||
                    p.err.rfind("x2816: " + name + " takes no value: ''\n", 0) == 0)
            << p.err;
    }
}

// "-p=X" is "-p X", as "--port=X" is; part names as printed on the chip.
TEST(OptionsTest, ValueFormsAndPartNamesInCapitals) {
    // The same port in four spellings: after an equals sign, joined to the letter, with the long
    // name, and as the next word after a cluster whose last letter is the one that takes the
    // value.
    for (const std::vector<const char *> &args :
         std::vector<std::vector<const char *>>{{"-p=sim:x.bin", "blank"},
                                                {"-psim:x.bin", "blank"},
                                                {"--port=sim:x.bin", "blank"},
                                                {"-qp", "sim:x.bin", "blank"}}) {
        const Parsed p = Parse(args);
        ASSERT_TRUE(p.result.options) << args[0] << ": " << p.err;
        EXPECT_EQ(PortChoice::Sim, p.result.options->ports.front().kind);
        EXPECT_EQ("x.bin", p.result.options->ports.front().chipFile) << args[0];
    }
    // The letters' case is ignored, mixed case included. The chips command is used because it
    // needs neither a file nor a port.
    for (const char *name : {"M28C16", "AT28C16", "At28c16E"}) {
        const Parsed p = Parse({"--chip", name, "chips"});
        ASSERT_TRUE(p.result.options) << name << ": " << p.err;
        EXPECT_TRUE(p.result.options->partGiven);
    }
    // The part found is the table's own entry, so its name comes out in lower case whatever was
    // typed.
    EXPECT_STREQ("m28c16", Parse({"--chip", "M28C16", "unlock"}).result.options->part->name);
}

// Without the two dashes "-a.bin" would be read as options. What stands before them still counts,
// as -q shows.
TEST(OptionsTest, AfterTwoDashesEveryWordIsTheCommandOrItsFile) {
    const Parsed p = Parse({"-q", "--", "read", "-a.bin"});
    ASSERT_TRUE(p.result.options) << p.err;
    EXPECT_EQ("-a.bin", p.result.options->file);
    EXPECT_TRUE(p.result.options->quiet);
}

TEST(OptionsTest, DelayAndWriteOptions) {
    const Parsed plain = Parse({"write", "a.bin"});
    ASSERT_TRUE(plain.result.options);
    // The delay in milliseconds when neither a part nor -d is given.
    EXPECT_EQ(10u, plain.result.options->delayMs);
    EXPECT_FALSE(plain.result.options->poll || plain.result.options->skipSame ||
                 plain.result.options->quiet);

    // 1000 ms is the longest delay accepted; 1001 is among the usage errors below. Erase takes the
    // same options as write.
    const Parsed all = Parse({"erase", "-d", "1000", "--poll", "--skip-same", "-q"});
    ASSERT_TRUE(all.result.options) << all.err;
    EXPECT_EQ(1000u, all.result.options->delayMs);
    EXPECT_TRUE(all.result.options->poll && all.result.options->skipSame &&
                all.result.options->quiet);

    // Zero is allowed here because nothing is polled. With --poll the delay is the longest wait
    // for a byte, and zero is refused.
    const Parsed zero = Parse({"write", "a.bin", "--delay", "0"}); // the dialog allows it too
    ASSERT_TRUE(zero.result.options);
    EXPECT_EQ(0u, zero.result.options->delayMs);
}

// The limits are tried from just outside. A block of 2 bytes at 0x7FF would end at 0x801, past
// 0x800. With 0x800 bytes, file offset 0xFFFFF801 would end at 0x100000001, one past the 32-bit
// space, while 0xFFFFF800 ends exactly on it and is accepted above. An option given with its
// default value is still judged as given, as --file-offset 0 shows.
TEST(OptionsTest, UsageErrorsExitTwoWithTheReason) {
    struct Case {
        std::vector<const char *> args;
        std::string message; // the first line, after "x2816: "
    } cases[] = {
        {{"format"},
         "unknown command 'format': read, write, verify, blank, erase, checksum, chips, unlock, "
         "lock or test-board"},
        {{"read"}, "read needs a FILE"},
        {{"blank", "x.bin"}, "blank takes no file: 'x.bin'"},
        {{"checksum", "a", "b"}, "too many arguments: 'b'"},
        {{"erase", "x", "y"}, "erase takes no file: 'x'"},
        {{"write", "-", "--watch"}, "--watch does not apply to write -: stdin cannot change"},
        {{"read", "-", "--file-offset", "4"},
         "--file-offset does not apply to read - in raw: only to records"},
        {{"read", ""}, "read: the FILE name is empty"},
        // An empty value is not the default.
        {{"blank", "-p", ""}, "--port: the value is empty"},
        {{"blank", "--length", ""}, "--length: the value is empty"},
        {{"write", "a", "-d", ""}, "--delay: the value is empty"},
        {{"read", "a", "--format", ""}, "--format: the value is empty"},
        {{"verify", "a", "--chip-offset", ""}, "--chip-offset: the value is empty"},
        // An option that does not apply to the command, by the same rule for each.
        {{"blank", "--file-offset", "0x10"},
         "--file-offset does not apply to blank: only to a command with a FILE"},
        {{"erase", "-f", "ihex"},
         "--format does not apply to erase: only to a command with a FILE"},
        {{"checksum", "--file-offset", "0"},
         "--file-offset does not apply to checksum without a FILE"},
        {{"read", "a", "-d", "5"},
         "--delay does not apply to read: only to write, erase, unlock and lock"},
        {{"verify", "a", "--poll"}, "--poll does not apply to verify: only to write and erase"},
        {{"checksum", "--skip-same"},
         "--skip-same does not apply to checksum: only to write and erase"},
        {{"blank", "--poll"}, "--poll does not apply to blank: only to write and erase"},
        {{"read", "a", "--no-page"}, "--no-page does not apply to read: only to write and erase"},
        {{"read", "a", "--length", "0"}, "--length must be at least 1"},
        {{"read", "a", "--chip-offset", "0x800"},
         "--chip-offset 0x800 is past the chip's last byte 0x7FF"},
        {{"read", "a", "--chip-offset", "0x7FF", "--length", "2"},
         "the block of 0x2 bytes at 0x7FF ends past the chip's 0x800 bytes"},
        {{"read", "a", "--length", "0x100000000"},
         "--length: '0x100000000' is not a number (decimal, or hexadecimal with 0x), up to 32 "
         "bits"},
        {{"read", "a", "--chip-offset", "12k"},
         "--chip-offset: '12k' is not a number (decimal, or hexadecimal with 0x), up to 32 bits"},
        {{"read", "a", "--length", "0x"},
         "--length: '0x' is not a number (decimal, or hexadecimal with 0x), up to 32 bits"},
        {{"read", "a", "--file-offset", "0xFFFFFFFF"},
         "--file-offset 0xFFFFFFFF: the block would end past 4 GiB in the file"},
        {{"read", "a", "--file-offset", "0xFFFFF801"},
         "--file-offset 0xFFFFF801: the block would end past 4 GiB in the file"},
        {{"read", "a", "--file-offset", "0xFFFFFFFF", "--chip-offset", "0x7FE"},
         "--file-offset 0xFFFFFFFF: the block would end past 4 GiB in the file"},
        {{"write", "a", "-d", "1001"}, "--delay 1001: at most 1000 ms"},
        {{"write", "a", "-d", "-1"},
         "--delay: '-1' is not a number (decimal, or hexadecimal "
         "with 0x), up to 32 bits"},
        {{"write", "a", "--poll", "-d", "0"},
         "--delay with --poll is the longest wait for one byte: at least 1 ms"},
        {{"read", "a", "-p", "lpt1"},
         "--port: 'lpt1' is none of /dev/parportN, 0xHHHH, sim, "
         "sim:FILE"},
        {{"read", "a", "-p", "sim:"}, "--port: sim: needs a chip file after the colon"},

        {{"read", "a", "--bogus"}, "unknown option '--bogus'"},
        {{"read", "a", "-p"}, "--port needs a value"},
        {{"blank", "--length"}, "--length needs a value"},
        {{"blank", "-qp"}, "--port needs a value"},
        // What the option parser would word in its own English, or take otherwise than meant.
        {{"--quiet=x", "blank"}, "--quiet takes no value: 'x'"},
        {{"blank", "--help=x"}, "--help takes no value: 'x'"},
        {{"erase", "--skip-same=maybe"}, "--skip-same takes no value: 'maybe'"},
        {{"erase", "--poll=true"}, "--poll takes no value: 'true'"},
        {{"-q=x", "blank"}, "--quiet takes no value: 'x'"},
        {{"--port=", "blank"}, "--port: the value is empty"}, // not the port "blank"
        {{"-p=", "blank"}, "--port: the value is empty"},
        {{"blank", "--chip="}, "--chip: the value is empty"},
        {{},
         "no command given: read, write, verify, blank, erase, checksum, chips, unlock, lock or "
         "test-board"},
    };
    for (const Case &c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.result.options);
        EXPECT_EQ(EXIT_USAGE, p.result.exitCode);
        // The whole of stderr is compared, so a second message or a different ending fails too:
        // each mistake gives one line with its reason and the same pointer to the help.
        EXPECT_EQ("x2816: " + c.message + "\nRun x2816 --help for the commands and options.\n",
                  p.err);
        EXPECT_EQ("", p.out);
    }
}

// Raw I/O and inpout32 reach any I/O port as root: a base below 0x100 (the
// DMA and interrupt controllers), off a multiple of 4, or whose registers
// would pass 0xFFFF is refused before anything is opened.
TEST(OptionsTest, PortBasesAreParallelPortBasesOnly) {
    // Includes both ends of the range, 0x100 and 0xFFFC, and a base in small letters.
    for (const char *good : {"0x278", "0x378", "0x3BC", "0xD010", "0x100", "0xFFFC", "0xd010"}) {
        const Parsed p = Parse({"blank", "-p", good});
        ASSERT_TRUE(p.result.options) << good << ": " << p.err;
        EXPECT_EQ(PortChoice::IoBase, p.result.options->ports.front().kind);
        // Base 16 lets stoul skip the 0x, so the expected number comes from the same text that the
        // parser was given.
        EXPECT_EQ(std::stoul(good, nullptr, 16), p.result.options->ports.front().base) << good;
    }
    // 0xFC and 0x10000 are multiples of 4, so the lower and the upper limit alone refuse them.
    // 0x379, 0x37A and 0x3BE lie inside the range and fail on the multiple of 4 alone.
    for (const char *bad :
         {"0x37", "0x0", "0xFC", "0x379", "0x37A", "0x3BE", "0xFFFD", "0xFFFE", "0x10000"}) {
        const Parsed p = Parse({"blank", "-p", bad});
        EXPECT_FALSE(p.result.options) << bad;
        EXPECT_EQ(EXIT_USAGE, p.result.exitCode);
        // The message quotes the base as it was typed.
        EXPECT_EQ("x2816: --port: '" + std::string(bad) +
                      "' is no parallel-port base: 0x100 to 0xFFFC and a multiple of 4, e.g. "
                      "0x378\nRun x2816 --help for the commands and options.\n",
                  p.err);
    }
}

// A wrapped result would be 16, which each of the four options accepts with this write command, so
// the mistake would pass unnoticed as a valid number. Hexadecimal and decimal are both tried.
TEST(OptionsTest, NumbersBeyond64BitsAreNotNumbersForEveryOption) {
    // 2^64 + 16 and 2^64 + 0x378: with the overflow noticed only after the
    // last digit they would wrap to a small, valid value.
    const char *const numbers[] = {"0x10000000000000010", "18446744073709551632"};
    // The two columns differ for -d: the message uses the long name whichever form was typed.
    const struct {
        const char *option; // as given
        const char *name;   // as the message names it
    } options[] = {
        {"--chip-offset", "--chip-offset"},
        {"--file-offset", "--file-offset"},
        {"--length", "--length"},
        {"-d", "--delay"},
    };
    for (const auto &o : options) {
        for (const char *number : numbers) {
            SCOPED_TRACE(std::string(o.option) + " " + number);
            const Parsed p = Parse({"write", "a.bin", o.option, number});
            EXPECT_FALSE(p.result.options);
            EXPECT_EQ(EXIT_USAGE, p.result.exitCode);
            EXPECT_EQ("x2816: " + std::string(o.name) + ": '" + number +
                          "' is not a number (decimal, or hexadecimal with 0x), up to 32 bits\n"
                          "Run x2816 --help for the commands and options.\n",
                      p.err);
        }
    }
    // The port has its own rule and message. Wrapped, this number would be 0x378, a valid base,
    // and the tool would go on to a port that nobody named.
    const Parsed port = Parse({"read", "a", "-p", "0x10000000000000378"});
    EXPECT_FALSE(port.result.options);
    EXPECT_EQ("x2816: --port: '0x10000000000000378' is no parallel-port base: 0x100 to 0xFFFC and "
              "a multiple of 4, e.g. "
              "0x378\nRun x2816 --help for the commands and options.\n",
              port.err);
}

// No options and exit 0 together mean that the request was answered and there is nothing to run,
// so a caller has to look at the exit code to tell this from a usage error.
TEST(OptionsTest, HelpAndVersionGoToStdoutWithExitZero) {
    const Parsed help = Parse({"--help"});
    EXPECT_FALSE(help.result.options);
    EXPECT_EQ(EXIT_OK, help.result.exitCode);
    // Two samples of the text, one from the commands and one from the options, so the help can be
    // reworded without touching this test.
    EXPECT_NE(std::string::npos, help.out.find("checksum [FILE]"));
    EXPECT_NE(std::string::npos, help.out.find("--skip-same"));
    EXPECT_EQ("", help.err);

    // The command in front is complete and valid, yet the question for the version is what gets
    // answered.
    const Parsed version = Parse({"read", "a", "--version"});
    EXPECT_FALSE(version.result.options);
    EXPECT_EQ(EXIT_OK, version.result.exitCode);
    EXPECT_EQ("x2816 " X2816_VERSION "\n", version.out);

    // The first of the two answers; a malformed option before it is the error.
    EXPECT_EQ(help.out, Parse({"--help", "--version"}).out);
    // The letter for help also works at the end of a cluster.
    EXPECT_EQ(help.out, Parse({"-qh", "--version"}).out);
    // Parsing ends at the first answer, so the malformed option after it is not reported.
    EXPECT_EQ(help.out, Parse({"--help", "--quiet=x"}).out);
    EXPECT_EQ(version.out, Parse({"--version", "--help"}).out);
    const Parsed bad = Parse({"--quiet=x", "--help"});
    EXPECT_EQ(EXIT_USAGE, bad.result.exitCode);
    // The help is not printed after the error, although it was asked for as well.
    EXPECT_EQ("", bad.out);
}

// The long options of a help text's entries, in order.
std::vector<std::string> HelpOptions(const std::string &help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    // An entry starts with two spaces and a dash. Names are looked for up to the next pair of
    // spaces, the gap before the description, so options mentioned in the description stay out; a
    // line without such a gap is searched to its end. A vector keeps order and repeats, which
    // makes two helps comparable entry by entry.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  --", 0) == 0 || line.rfind("  -", 0) == 0)
            for (size_t at = line.find("--"); at != std::string::npos && at < line.find("  ", 2);
                 at = line.find("--", at + 2))
                names.push_back(line.substr(at, line.find_first_of(" ,", at) - at));
    return names;
}

// "x2816 COMMAND --help" lists exactly the options the command takes (the
// completions offer these): each option of the help, given to each command,
// is refused as not applying to it exactly when that help leaves it out; and
// the Russian help leaves out the same.
TEST(OptionsTest, EachCommandsHelpListsExactlyTheOptionsItTakes) {
    const std::vector<std::string> all = HelpOptions(Parse({"--help"}).out);
    // If the help could not be taken apart, the list would be empty and the loops below would
    // check nothing; a known option proves that it was.
    ASSERT_NE(all.end(), std::find(all.begin(), all.end(), "--skip-same"));
    // The options that need a value, each with one that is valid for it. An option not listed here
    // is given alone. The null for --chip stands for the part chosen for the command below, since
    // no single part suits them all.
    const std::map<std::string, const char *> values{
        {"--port", "sim"},   {"--chip-offset", "0"}, {"--file-offset", "0"}, {"--length", "1"},
        {"--chip", nullptr}, {"--delay", "5"},       {"--format", "raw"},    {"--log", "logs"}};
    for (const char *command : {"read", "write", "verify", "blank", "erase", "checksum", "chips",
                                "unlock", "lock", "test-board"}) {
        SCOPED_TRACE(command);
        const std::string name = command;
        // The part has to suit the command, or the error would be about the part and hide the one
        // looked for: test-board needs a RAM, and lock and unlock, both found by "lock", need
        // software data protection.
        const char *part = name == "test-board"             ? "6116"
                           : name.find("lock") != name.npos ? "m28c16"
                                                            : "x2816";
        // The commands that are given a file. Without one, read, write and verify would stop at
        // the missing FILE and not at the option.
        const bool file =
            name == "read" || name == "write" || name == "verify" || name == "checksum";
        const std::vector<std::string> listed = HelpOptions(Parse({command, "--help"}).out);
        // The language is a setting shared by the whole process, so it is put back at once: the
        // messages matched below are the English ones, and later tests expect them too.
        UseLanguage(Language::Russian);
        const std::vector<std::string> russian = HelpOptions(Parse({command, "--help"}).out);
        UseLanguage(Language::English);
        EXPECT_EQ(listed, russian);
        for (const std::string &option : all) {
            SCOPED_TRACE(option);
            // checksum takes some options only with a FILE (--format) and
            // some only without (--log): its help lists what either takes.
            std::vector<bool> forms{file};
            // The forms for checksum are then with a file and without, tried in that order.
            if (name == "checksum")
                forms.push_back(false);
            // Starts true and is joined with "and" over the forms, so an option counts as refused
            // only if every form refuses it. For checksum, --log is refused with a file but
            // accepted without, and so has to be in its help.
            bool refused = true;
            std::string err;
            for (const bool withFile : forms) {
                std::vector<const char *> args{"--chip", part, command};
                if (withFile)
                    args.push_back("a.bin");
                args.push_back(option.c_str());
                // An option missing from the map is a plain switch, and a word after it would be
                // taken for a file.
                const auto value = values.find(option);
                if (value != values.end())
                    args.push_back(value->second ? value->second : part);
                const Parsed p = Parse(args);
                err += p.err;
                // Other errors do not count as a refusal. The search stops after the command's
                // name, so it also matches the longer forms "checksum FILE" and "checksum without
                // a FILE".
                refused = refused && p.err.find("does not apply to " + name) != std::string::npos;
            }
            const bool inHelp = std::find(listed.begin(), listed.end(), option) != listed.end();
            // Checks both directions at once: an option that is listed but refused fails, and so
            // does one that is accepted but not listed.
            EXPECT_EQ(!inHelp, refused) << err;
        }
    }
}

} // namespace

namespace {

// The part supplies the defaults and an explicit option wins over them: m28c16 waits 4 ms and
// polls, -d 7 changes the wait alone, and --no-poll drops the polling but keeps both the 4 ms and
// the pages. --no-page is accepted for a part without pages, where it changes nothing.
TEST(OptionsTest, PartsSetTheDelayPollingAndPagesUnlessGiven) {
    struct Case {
        std::vector<const char *> args;
        const char *part;
        uint32_t delayMs;
        // Two of these are decisions of the parser and depend on the command; sdp is a property of
        // the part and is read from its table entry.
        bool poll, sdp, pages;
    } cases[] = {
        {{"write", "a"}, "x2816", 10, false, false, false},
        {{"--chip", "x2816", "write", "a"}, "x2816", 10, false, false, false},
        {{"--chip", "at28c16", "write", "a"}, "at28c16", 1, true, false, false},
        {{"--chip", "at28c16e", "erase"}, "at28c16e", 1, true, false, false}, // 200 us, rounded up
        {{"--chip", "28c16a", "write", "a"}, "28c16a", 1, true, false, false},
        {{"--chip", "cat28c16a", "write", "a"}, "cat28c16a", 10, true, false, false},
        // 3 ms cycle and the 100 us byte-load window, rounded up
        {{"--chip", "m28c16", "write", "a"}, "m28c16", 4, true, true, true},
        {{"--chip", "2816a", "write", "a"}, "2816a", 10, false, false, false},
        {{"--chip", "6116", "write", "a"}, "6116", 0, false, false, false},
        {{"--chip", "m28c16", "write", "a", "--no-poll"}, "m28c16", 4, false, true, true},
        {{"--chip", "m28c16", "erase", "--no-page"}, "m28c16", 4, true, true, false},
        {{"--chip", "at28c16", "write", "a", "--no-page"}, "at28c16", 1, true, false, false},
        {{"--chip", "m28c16", "write", "a", "-d", "7"}, "m28c16", 7, true, true, true},
        {{"--chip", "2816a", "write", "a", "--poll", "-d", "20"}, "2816a", 20, true, false, false},
        // only writes poll and load pages
        {{"--chip", "m28c16", "verify", "a"}, "m28c16", 4, false, true, false},
        {{"--chip", "m28c16", "unlock", "-d", "5"}, "m28c16", 5, false, true, false},
    };
    for (const Case &c : cases) {
        const Parsed p = Parse(c.args);
        // Names the row in a failure by its part and last word, since several rows share a part.
        SCOPED_TRACE(c.part + std::string(" ") + c.args.back());
        ASSERT_TRUE(p.result.options) << p.err;
        const ToolOptions &o = *p.result.options;
        EXPECT_STREQ(c.part, o.part->name);
        EXPECT_EQ(c.delayMs, o.delayMs);
        EXPECT_EQ(c.poll, o.poll);
        EXPECT_EQ(c.sdp, o.part->sdp);
        EXPECT_EQ(c.pages, o.pages);
        // True only for a part that was typed, not for the default x2816: the first two rows
        // differ in nothing else. It relies on the table putting --chip first in each row that has
        // it.
        EXPECT_EQ(std::string(c.args[0]) == "--chip", o.partGiven);
    }
}

TEST(OptionsTest, PartCommandsAndTheirUsageErrors) {
    // Dereferenced without a check, as these three lines are known to be valid; --chip may stand
    // before the command or after it.
    EXPECT_EQ(ToolCommand::Chips, Parse({"chips"}).result.options->command);
    EXPECT_EQ(ToolCommand::TestBoard,
              Parse({"--chip", "6116", "test-board"}).result.options->command);
    EXPECT_EQ(ToolCommand::Lock, Parse({"lock", "--chip", "m28c16"}).result.options->command);
    // Where the part lacks what the command needs, the message names a part that has it. The row
    // with -d 0 shows that a part which is polled by default meets the same lower limit as an
    // explicit --poll, though --poll was not typed.
    struct Case {
        std::vector<const char *> args;
        std::string message;
    } cases[] = {
        {{"--chip", "28C16", "write", "a"},
         "--chip: '28C16' is none of x2816, at28c16, at28c16e, 28c16a, cat28c16a, m28c16, "
         "2816a, 6116 (x2816 chips describes them)"},
        {{"unlock"}, "unlock: the x2816 has no software data protection (give --chip m28c16)"},
        {{"--chip", "at28c16", "lock"},
         "lock: the at28c16 has no software data protection (give --chip m28c16)"},
        {{"test-board"}, "test-board needs a RAM in the socket, not the x2816: --chip 6116"},
        {{"--chip", "m28c16", "test-board"},
         "test-board needs a RAM in the socket, not the m28c16: --chip 6116"},
        {{"--chip", "6116", "test-board", "-d", "1"},
         "--delay does not apply to test-board: only to write, erase, unlock and lock"},
        {{"--chip", "6116", "test-board", "--length", "16"},
         "--length does not apply to test-board: only to read, write, verify, blank, erase and "
         "checksum"},
        {{"--chip", "m28c16", "unlock", "--chip-offset", "0x555"},
         "--chip-offset does not apply to unlock: only to read, write, verify, blank, erase and "
         "checksum"},
        {{"--chip", "m28c16", "read", "a", "--no-poll"},
         "--no-poll does not apply to read: only to write and erase"},
        {{"write", "a", "--poll", "--no-poll"}, "--poll and --no-poll exclude each other"},
        {{"--chip", "m28c16", "write", "a", "-d", "0"},
         "--delay 0: the m28c16 is polled, and the delay is the longest wait for one byte: at "
         "least 1 ms (or give --no-poll)"},
        {{"chips", "a"}, "chips takes no file: 'a'"},
    };
    // Options must be absent as well: a command with the wrong part must not reach a caller as
    // something to run.
    for (const Case &c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.result.options) << c.message;
        EXPECT_EQ(EXIT_USAGE, p.result.exitCode) << c.message;
        EXPECT_EQ("x2816: " + c.message + "\nRun x2816 --help for the commands and options.\n",
                  p.err);
    }
}

} // namespace

namespace {

// A list may mix the three kinds of port, and its order is kept.
TEST(OptionsTest, APortListIsOneBoardEachAndNamesNoBoardTwice) {
    const Parsed p = Parse({"write", "a", "-p", "/dev/parport1,0x278,sim:b.bin", "--log", "logs"});
    ASSERT_TRUE(p.result.options) << p.err;
    const ToolOptions &o = *p.result.options;
    ASSERT_EQ(3u, o.ports.size());
    EXPECT_EQ(PortChoice::IoBase, o.ports[1].kind);
    EXPECT_EQ(0x278, o.ports[1].base);
    EXPECT_EQ("b.bin", o.ports[2].chipFile);
    // The place is the position in the list, counted from 0.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(i, o.ports[i].place);
    // The name stays as typed, while the base beside it is the parsed number.
    EXPECT_EQ("0x278", o.ports[1].name);
    EXPECT_EQ("/dev/parport1", o.ports.front().name); // the first, for the single port's code
    EXPECT_EQ("logs", o.logDir);

    // Boards are compared by what they stand for and not by their spelling: plain sim is the
    // default chip file, ./a.bin is a.bin, and 0X378 is 0x378. The repeat need not be next to the
    // first, as the list of three shows, and the message quotes both spellings. A comma at the end
    // leaves an empty name, which is refused as an unknown port.
    const struct {
        std::vector<const char *> args;
        std::string message;
    } errors[] = {
        {{"blank", "-p", "/dev/parport0,/dev/parport0"},
         "--port: the list names one board twice: /dev/parport0 and /dev/parport0"},
        {{"blank", "-p", "sim,sim:x2816sim-chip.bin"},
         "--port: the list names one board twice: sim and sim:x2816sim-chip.bin"},
        {{"blank", "-p", "sim:a.bin,sim:b.bin,sim:./a.bin"},
         "--port: the list names one board twice: sim:a.bin and sim:./a.bin"},
        {{"blank", "-p", "0x378,0X378"}, "--port: the list names one board twice: 0x378 and 0X378"},
        {{"blank", "-p", "/dev/parport0,"},
         "--port: '' is none of /dev/parportN, 0xHHHH, sim, sim:FILE"},
        {{"read", "a", "-p", "sim:a,sim:b"},
         "read takes one port: one FILE cannot hold the chips of several boards"},
        {{"chips", "--log", "d"},
         "--log does not apply to chips: only to the commands that reach the chip"},
        {{"checksum", "f", "--log", "d"},
         "--log does not apply to checksum FILE: only to the commands that reach the chip"},
    };
    for (const auto &e : errors) {
        // The usage rules apply to a list as to a single port, with one message and exit 2 even
        // where several boards are named.
        const Parsed bad = Parse(e.args);
        EXPECT_EQ(EXIT_USAGE, bad.result.exitCode);
        EXPECT_EQ("x2816: " + e.message + "\nRun x2816 --help for the commands and options.\n",
                  bad.err);
    }
}

// Letters, digits and dots stay. A run of other characters becomes one underscore, so the colon
// and the two bytes of a Cyrillic letter in the fifth name give a single one, and none is left at
// the start or the end: "/dev/parport1" loses its first slash and "sim:/" ends as "sim". With no
// slash left, the result is one file name and not a path.
TEST(OptionsTest, PortNamesMadeSafeForTheLogs) {
    const std::pair<const char *, const char *> names[] = {
        {"/dev/parport1", "dev_parport1"}, {"0x378", "0x378"},
        {"sim:a.bin", "sim_a.bin"},        {"sim:../x y/c.bin", "sim_.._x_y_c.bin"},
        {"sim:\xD0\xBF.bin", "sim_.bin"},  {"sim:/", "sim"},
    };
    for (const auto &n : names)
        EXPECT_EQ(n.second, SafePortName(n.first)) << n.first;
}

// The help's list of commands is written by hand, its lines wrapped to fit:
// every row of the command table needs its line there, in both languages,
// which is also what the help of one command is cut from.
TEST(CommandTableTest, TheHelpHasALineForEveryRow) {
    const MessageTexts &help = MESSAGES[static_cast<size_t>(Msg::Help)];
    // The line break and the two spaces in front tie the name to the start of a line, and the
    // space after it ends the name, so the line for unlock cannot stand in for a missing one for
    // lock.
    for (const CommandRow *c = CommandsBegin(); c != CommandsEnd(); ++c)
        for (const std::string text : {help.english, help.russian})
            EXPECT_NE(std::string::npos, text.find("\n  " + std::string(c->name) + " ")) << c->name;
}

} // namespace
