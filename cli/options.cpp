#include "cli/options.h"

#include "base/hex_digits.h"
#include "cli/number_text.h"
#include "core/transfer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <ostream>

namespace {

constexpr char VERSION[] = "x2816 1.0";

struct CommandName {
    const char *name;
    ToolCommand command;
    enum { NoFile, NeedsFile, MayHaveFile } file;
};

constexpr CommandName COMMANDS[] = {
    {"read", ToolCommand::Read, CommandName::NeedsFile},
    {"write", ToolCommand::Write, CommandName::NeedsFile},
    {"verify", ToolCommand::Verify, CommandName::NeedsFile},
    {"blank", ToolCommand::Blank, CommandName::NoFile},
    {"erase", ToolCommand::Erase, CommandName::NoFile},
    {"checksum", ToolCommand::Checksum, CommandName::MayHaveFile},
};

constexpr char COMMAND_LIST[] = R"(Commands:
  read FILE        chip block -> FILE
  write FILE       FILE -> chip block, then read back and compare
  verify FILE      compare FILE with the chip block
  blank            is the block all 0xFF?
  erase            program 0xFF into the block, then read back and compare
  checksum [FILE]  sum-16 and CRC-32 of the chip block (or of FILE's block)

PORT: /dev/parportN (ppdev), 0xHHHH (an I/O base), sim or sim:FILE (the
simulated board, its chip kept in FILE, default x2816sim-chip.bin).
Exit codes: 0 success, 1 a difference, 2 usage, 3 file, 4 port, 130 interrupted.)";

// Where each option acts; given to any other command it is a usage error. The
// port, the block and -q belong to every command; a checksum of a FILE reads
// no chip, but its block still comes from the chip's offsets.
enum class Scope { AnyCommand, WithFile, Programs };

struct OptionScope {
    const char *name;
    Scope scope;
};

constexpr OptionScope OPTION_SCOPES[] = {
    {"--file-offset", Scope::WithFile}, {"--format", Scope::WithFile},
    {"--delay", Scope::Programs},       {"--poll", Scope::Programs},
    {"--skip-same", Scope::Programs},
};

struct UsageError {
    std::string message;
};

uint32_t NumberOption(const std::string &name, const std::string &text) {
    if (const auto value = ParseNumber(text))
        return *value;
    throw UsageError{name + ": '" + text +
                     "' is not a number (decimal, or hexadecimal with 0x), up to 32 bits"};
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                                   std::ostream &err) {
    CLI::App app{"Reads, programs and compares x2816 EEPROMs (2 KiB) on the parallel-port "
                 "programmer board.",
                 "x2816"};
    // A Windows-style "/x" would take file names and /dev paths for options.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", VERSION);
    app.footer(COMMAND_LIST);

    std::vector<std::string> words;
    std::string port, chipOffset, fileOffset, length, delay, format;
    bool quiet = false, poll = false, skipSame = false;
    app.add_option("command", words, "the command and its file")->required();
    app.add_option("-p,--port", port,
                   "the port (default /dev/parport0 on Linux, 0x378 on "
                   "Windows)");
    app.add_option("-f,--format", format,
                   "FILE's format: raw, ihex or srec (default: by its extension, .hex .ihx .ihex "
                   "or .s19 .s28 .s37 .srec .mot, else raw)");
    app.add_option("--chip-offset", chipOffset, "the block's first chip address (default 0)");
    app.add_option("--file-offset", fileOffset, "the block's place in FILE (default 0)");
    app.add_option("--length", length, "the block's length (default: the rest of the chip)");
    app.add_option("-d,--delay", delay,
                   "ms to wait after each programmed byte, or with --poll the longest wait for "
                   "one byte (default 10, at most 1000)");
    app.add_flag("--poll", poll, "DATA polling: go on as soon as the chip has taken each byte");
    app.add_flag("--skip-same", skipSame, "read first and program only the bytes that differ");
    app.add_flag("-q,--quiet", quiet, "no progress and no summary; only errors");

    ParsedCommandLine result;
    try {
        app.parse(argc, argv);

        // An empty value is never the default: `-p ""` from an unset variable
        // must not quietly reach /dev/parport0.
        for (const CLI::Option *option : app.get_options())
            for (const std::string &value : option->results())
                if (value.empty() && !option->get_lnames().empty())
                    throw UsageError{"--" + option->get_lnames().front() + ": the value is empty"};

        ToolOptions o;
        const CommandName *command = nullptr;
        for (const CommandName &c : COMMANDS)
            if (words[0] == c.name)
                command = &c;
        if (!command)
            throw UsageError{"unknown command '" + words[0] +
                             "': read, write, verify, blank, erase or checksum"};
        o.command = command->command;
        if (command->file == CommandName::NoFile && words.size() > 1)
            throw UsageError{std::string(command->name) + " takes no file: '" + words[1] + "'"};
        if (words.size() > 2)
            throw UsageError{"too many arguments: '" + words[2] + "'"};
        if (words.size() == 2 && words[1].empty())
            throw UsageError{std::string(command->name) + ": the FILE name is empty"};
        if (words.size() == 2)
            o.file = words[1];
        else if (command->file == CommandName::NeedsFile)
            throw UsageError{std::string(command->name) + " needs a FILE"};

        const bool programs = o.command == ToolCommand::Write || o.command == ToolCommand::Erase;
        for (const OptionScope &scope : OPTION_SCOPES) {
            if (app.get_option(scope.name)->count() == 0)
                continue;
            const std::string what =
                std::string(scope.name) + " does not apply to " + command->name;
            if (scope.scope == Scope::Programs && !programs)
                throw UsageError{what + ": only to write and erase"};
            if (scope.scope == Scope::WithFile && o.file.empty())
                throw UsageError{what + (command->file == CommandName::MayHaveFile
                                             ? " without a FILE"
                                             : ": only to a command with a FILE")};
        }

        if (!format.empty()) {
            const auto named = ParseImageFormat(format);
            if (!named)
                throw UsageError{"--format: '" + format + "' is none of raw, ihex, srec"};
            o.format = *named;
        } else {
            o.format = ImageFormatFromPath(o.file);
        }

        if (port.empty()) {
            o.port = DefaultPortChoice();
        } else {
            std::string error;
            const auto choice = ParsePortChoice(port, error);
            if (!choice)
                throw UsageError{"--port: " + error};
            o.port = *choice;
        }

        if (!chipOffset.empty())
            o.chipOffset = NumberOption("--chip-offset", chipOffset);
        if (!fileOffset.empty()) {
            o.fileOffset = NumberOption("--file-offset", fileOffset);
            o.fileOffsetGiven = true;
        }
        if (!length.empty())
            o.length = NumberOption("--length", length);
        else
            o.length = o.chipOffset < CHIP_SIZE ? CHIP_SIZE - o.chipOffset : 0;
        switch (CheckBlock(o.chipOffset, o.length)) {
        case BlockCheck::Ok:
            break;
        case BlockCheck::EmptyBlock:
            throw UsageError{length.empty() ? "--chip-offset " + HexNumber(o.chipOffset) +
                                                  " is past the chip's last byte 0x7FF"
                                            : std::string("--length must be at least 1")};
        case BlockCheck::PastChipEnd:
            throw UsageError{"the block of " + HexNumber(o.length) + " bytes at " +
                             HexNumber(o.chipOffset) + " ends past the chip's 0x800 bytes"};
        }
        // The block may end at the last 32-bit address, 0xFFFFFFFF, and no further.
        if (uint64_t{o.fileOffset} + o.length > uint64_t{UINT32_MAX} + 1)
            throw UsageError{"--file-offset " + HexNumber(o.fileOffset) +
                             ": the block would end past 4 GiB in the file"};

        if (!delay.empty()) {
            o.delayMs = NumberOption("--delay", delay);
            if (o.delayMs > MAX_WRITE_DELAY_MS)
                throw UsageError{"--delay " + delay + ": at most " +
                                 std::to_string(MAX_WRITE_DELAY_MS) + " ms"};
        }
        o.poll = poll;
        o.skipSame = skipSame;
        o.quiet = quiet;
        if (o.poll && o.delayMs < 1)
            throw UsageError{"--delay with --poll is the longest wait for one byte: at least 1 ms"};
        result.options = o;
    } catch (const CLI::CallForHelp &) {
        out << app.help();
    } catch (const CLI::CallForVersion &) {
        out << VERSION << '\n';
    } catch (const CLI::ParseError &e) {
        err << "x2816: " << e.what() << "\nRun x2816 --help for the commands and options.\n";
        result.exitCode = EXIT_USAGE;
    } catch (const UsageError &e) {
        err << "x2816: " << e.message << "\nRun x2816 --help for the commands and options.\n";
        result.exitCode = EXIT_USAGE;
    }
    return result;
}
