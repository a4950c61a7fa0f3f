#include "cli/options.h"

#include "base/hex_digits.h"
#include "cli/messages.h"
#include "cli/number_text.h"
#include "core/transfer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <ostream>

namespace {

// X2816_VERSION: the project's version, from the top CMakeLists.txt.
constexpr char VERSION[] = "x2816 " X2816_VERSION;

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
    throw UsageError{Say(Msg::NotANumber, name, text)};
}

std::string DefaultPortName() {
    const PortChoice choice = DefaultPortChoice();
    return choice.kind == PortChoice::Device ? choice.device : HexNumber(choice.base);
}

// What CLI11 itself still refuses: an option without its value.
std::string ParseErrorText(const CLI::ParseError &e) {
    const std::string text = e.what();
    const size_t colon = text.find(':');
    if (e.get_name() == "ArgumentMismatch" && colon != std::string::npos && text[0] == '-')
        return Say(Msg::OptionNeedsValue, text.substr(0, colon));
    return text;
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                                   std::ostream &err) {
    CLI::App app{"", "x2816"};
    // A Windows-style "/x" would take file names and /dev paths for options.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", VERSION);
    // The help is the table's, in the user's language; CLI11's own would be English.
    app.set_help_flag();
    bool help = false;
    app.add_flag("-h,--help", help);
    // Unknown options are reported in the table's words, not CLI11's.
    app.allow_extras();
    // An option given twice: the last one counts, as in most tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::vector<std::string> words;
    std::string port, chipOffset, fileOffset, length, delay, format;
    bool quiet = false, poll = false, skipSame = false;
    app.add_option("command", words);
    app.add_option("-p,--port", port);
    app.add_option("-f,--format", format);
    app.add_option("--chip-offset", chipOffset);
    app.add_option("--file-offset", fileOffset);
    app.add_option("--length", length);
    app.add_option("-d,--delay", delay);
    app.add_flag("--poll", poll);
    app.add_flag("--skip-same", skipSame);
    app.add_flag("-q,--quiet", quiet);

    ParsedCommandLine result;
    try {
        app.parse(argc, argv);
        if (help) {
            out << Say(Msg::Help, DefaultPortName());
            return result;
        }
        for (const std::string &extra : app.remaining())
            throw UsageError{Say(Msg::UnknownOption, extra)};

        // An empty value is never the default: `-p ""` from an unset variable
        // must not quietly reach /dev/parport0.
        for (const CLI::Option *option : app.get_options())
            for (const std::string &value : option->results())
                if (value.empty() && !option->get_lnames().empty())
                    throw UsageError{Say(Msg::EmptyValue, "--" + option->get_lnames().front())};
        if (words.empty())
            throw UsageError{Say(Msg::MissingCommand)};

        ToolOptions o;
        const CommandName *command = nullptr;
        for (const CommandName &c : COMMANDS)
            if (words[0] == c.name)
                command = &c;
        if (!command)
            throw UsageError{Say(Msg::UnknownCommand, words[0])};
        o.command = command->command;
        if (command->file == CommandName::NoFile && words.size() > 1)
            throw UsageError{Say(Msg::TakesNoFile, command->name, words[1])};
        if (words.size() > 2)
            throw UsageError{Say(Msg::TooManyArguments, words[2])};
        if (words.size() == 2 && words[1].empty())
            throw UsageError{Say(Msg::EmptyFileName, command->name)};
        if (words.size() == 2)
            o.file = words[1];
        else if (command->file == CommandName::NeedsFile)
            throw UsageError{Say(Msg::NeedsFile, command->name)};

        const bool programs = o.command == ToolCommand::Write || o.command == ToolCommand::Erase;
        for (const OptionScope &scope : OPTION_SCOPES) {
            if (app.get_option(scope.name)->count() == 0)
                continue;
            if (scope.scope == Scope::Programs && !programs)
                throw UsageError{Say(Msg::OnlyWriteAndErase, scope.name, command->name)};
            if (scope.scope == Scope::WithFile && o.file.empty())
                throw UsageError{Say(command->file == CommandName::MayHaveFile ? Msg::NotWithoutFile
                                                                               : Msg::OnlyWithFile,
                                     scope.name, command->name)};
        }

        if (!format.empty()) {
            const auto named = ParseImageFormat(format);
            if (!named)
                throw UsageError{Say(Msg::UnknownFormat, format)};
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
            throw UsageError{length.empty() ? Say(Msg::ChipOffsetPastEnd, HexNumber(o.chipOffset))
                                            : Say(Msg::LengthZero)};
        case BlockCheck::PastChipEnd:
            throw UsageError{Say(Msg::BlockPastEnd, HexNumber(o.length), HexNumber(o.chipOffset))};
        }
        // The block may end at the last 32-bit address, 0xFFFFFFFF, and no further.
        if (uint64_t{o.fileOffset} + o.length > uint64_t{UINT32_MAX} + 1)
            throw UsageError{Say(Msg::FileOffsetPast4G, HexNumber(o.fileOffset))};

        if (!delay.empty()) {
            o.delayMs = NumberOption("--delay", delay);
            if (o.delayMs > MAX_WRITE_DELAY_MS)
                throw UsageError{Say(Msg::DelayTooLong, delay, MAX_WRITE_DELAY_MS)};
        }
        o.poll = poll;
        o.skipSame = skipSame;
        o.quiet = quiet;
        if (o.poll && o.delayMs < 1)
            throw UsageError{Say(Msg::PollDelayZero)};
        result.options = o;
    } catch (const CLI::CallForVersion &) {
        out << VERSION << '\n';
    } catch (const CLI::ParseError &e) {
        err << "x2816: " << ParseErrorText(e) << '\n' << Say(Msg::RunHelp) << '\n';
        result.exitCode = EXIT_USAGE;
    } catch (const UsageError &e) {
        err << "x2816: " << e.message << '\n' << Say(Msg::RunHelp) << '\n';
        result.exitCode = EXIT_USAGE;
    }
    return result;
}
