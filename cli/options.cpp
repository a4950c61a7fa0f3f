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
    {"chips", ToolCommand::Chips, CommandName::NoFile},
    {"unlock", ToolCommand::Unlock, CommandName::NoFile},
    {"lock", ToolCommand::Lock, CommandName::NoFile},
    {"test-board", ToolCommand::TestBoard, CommandName::NoFile},
};

// Where each option acts; given to any other command it is a usage error. The
// port, --chip and -q belong to every command, the block to those that move
// one; a checksum of a FILE reads no chip, but its block still comes from the
// chip's offsets.
enum class Scope { AnyCommand, WithFile, Programs, Writes, Waits, Blocks };

struct OptionScope {
    const char *name;
    Scope scope;
};

constexpr OptionScope OPTION_SCOPES[] = {
    {"--file-offset", Scope::WithFile}, {"--format", Scope::WithFile},
    {"--delay", Scope::Waits},          {"--poll", Scope::Programs},
    {"--no-poll", Scope::Programs},     {"--skip-same", Scope::Programs},
    {"--watch", Scope::Writes},         {"--chip-offset", Scope::Blocks},
    {"--length", Scope::Blocks},
};

Result<uint32_t> NumberOption(const std::string &name, const std::string &text) {
    if (const auto value = ParseNumber(text))
        return *value;
    return Fail{Say(Msg::NotANumber, name, text)};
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

// What the command line gave, as CLI11 parsed it, before any check of ours.
struct GivenWords {
    std::vector<std::string> words; // the command and its file
    std::string port, chipOffset, fileOffset, length, delay, format, chip;
    bool quiet = false, poll = false, noPoll = false, skipSame = false, watch = false;
};

// The commands that only some parts allow.
Result<bool> CheckPartCommand(const ToolOptions &o) {
    if (o.command == ToolCommand::Unlock || o.command == ToolCommand::Lock) {
        if (o.part->sdp)
            return true;
        std::string withSdp;
        for (const ChipPart *p = ChipPartsBegin(); p != ChipPartsEnd(); ++p)
            if (p->sdp)
                withSdp += (withSdp.empty() ? "" : ", ") + std::string(p->name);
        return Fail{Say(Msg::NoSdp, o.command == ToolCommand::Unlock ? "unlock" : "lock",
                        o.part->name, withSdp)};
    }
    if (o.command == ToolCommand::TestBoard && o.part->kind != PartKind::Ram)
        return Fail{Say(Msg::TestBoardNeedsRam, o.part->name)};
    return true;
}

// The checks of the parsed words and values, in the order the user reads them.
Result<ToolOptions> CheckedOptions(CLI::App &app, const GivenWords &given) {
    const std::vector<std::string> &words = given.words;
    const std::string &port = given.port, &chipOffset = given.chipOffset,
                      &fileOffset = given.fileOffset, &length = given.length, &delay = given.delay,
                      &format = given.format;
    for (const std::string &extra : app.remaining())
        if (extra != "--") // the end of the options, which CLI11 leaves among the extras
            return Fail{Say(Msg::UnknownOption, extra)};

    // An empty value is never the default: `-p ""` from an unset variable
    // must not quietly reach /dev/parport0.
    for (const CLI::Option *option : app.get_options())
        for (const std::string &value : option->results())
            if (value.empty() && !option->get_lnames().empty())
                return Fail{Say(Msg::EmptyValue, "--" + option->get_lnames().front())};
    if (words.empty())
        return Fail{Say(Msg::MissingCommand)};

    ToolOptions o;
    const CommandName *command = nullptr;
    for (const CommandName &c : COMMANDS)
        if (words[0] == c.name)
            command = &c;
    if (!command)
        return Fail{Say(Msg::UnknownCommand, words[0])};
    o.command = command->command;
    if (command->file == CommandName::NoFile && words.size() > 1)
        return Fail{Say(Msg::TakesNoFile, command->name, words[1])};
    if (words.size() > 2)
        return Fail{Say(Msg::TooManyArguments, words[2])};
    if (words.size() == 2 && words[1].empty())
        return Fail{Say(Msg::EmptyFileName, command->name)};
    if (words.size() == 2)
        o.file = words[1];
    else if (command->file == CommandName::NeedsFile)
        return Fail{Say(Msg::NeedsFile, command->name)};

    const bool programs = o.command == ToolCommand::Write || o.command == ToolCommand::Erase;
    const bool waits =
        programs || o.command == ToolCommand::Unlock || o.command == ToolCommand::Lock;
    const bool blocks = programs || o.command == ToolCommand::Read ||
                        o.command == ToolCommand::Verify || o.command == ToolCommand::Blank ||
                        o.command == ToolCommand::Checksum;
    for (const OptionScope &scope : OPTION_SCOPES) {
        if (app.get_option(scope.name)->count() == 0)
            continue;
        if (scope.scope == Scope::Programs && !programs)
            return Fail{Say(Msg::OnlyWriteAndErase, scope.name, command->name)};
        if (scope.scope == Scope::Writes && o.command != ToolCommand::Write)
            return Fail{Say(Msg::OnlyWrite, scope.name, command->name)};
        if (scope.scope == Scope::Waits && !waits)
            return Fail{Say(Msg::OnlyWaits, scope.name, command->name)};
        if (scope.scope == Scope::Blocks && !blocks)
            return Fail{Say(Msg::OnlyBlocks, scope.name, command->name)};
        if (scope.scope == Scope::WithFile && o.file.empty())
            return Fail{Say(command->file == CommandName::MayHaveFile ? Msg::NotWithoutFile
                                                                      : Msg::OnlyWithFile,
                            scope.name, command->name)};
    }

    if (!format.empty()) {
        const auto named = ParseImageFormat(format);
        if (!named)
            return Fail{Say(Msg::UnknownFormat, format)};
        o.format = *named;
        o.formatGiven = true;
    } else {
        o.format = ImageFormatFromPath(o.file);
    }

    if (port.empty()) {
        o.port = DefaultPortChoice();
    } else {
        const Result<PortChoice> choice = ParsePortChoice(port);
        if (!choice)
            return Fail{"--port: " + choice.Error()};
        o.port = *choice;
    }

    if (!chipOffset.empty()) {
        const Result<uint32_t> n = NumberOption("--chip-offset", chipOffset);
        if (!n)
            return Fail{n.Error()};
        o.chipOffset = *n;
    }
    if (!fileOffset.empty()) {
        const Result<uint32_t> n = NumberOption("--file-offset", fileOffset);
        if (!n)
            return Fail{n.Error()};
        o.fileOffset = *n;
        o.fileOffsetGiven = true;
    }
    if (!length.empty()) {
        const Result<uint32_t> n = NumberOption("--length", length);
        if (!n)
            return Fail{n.Error()};
        o.length = *n;
    } else {
        o.length = o.chipOffset < CHIP_SIZE ? CHIP_SIZE - o.chipOffset : 0;
    }
    switch (CheckBlock(o.chipOffset, o.length)) {
    case BlockCheck::Ok:
        break;
    case BlockCheck::EmptyBlock:
        return Fail{length.empty() ? Say(Msg::ChipOffsetPastEnd, HexNumber(o.chipOffset))
                                   : Say(Msg::LengthZero)};
    case BlockCheck::PastChipEnd:
        return Fail{Say(Msg::BlockPastEnd, HexNumber(o.length), HexNumber(o.chipOffset))};
    }
    // The block may end at the last 32-bit address, 0xFFFFFFFF, and no further.
    if (uint64_t{o.fileOffset} + o.length > uint64_t{UINT32_MAX} + 1)
        return Fail{Say(Msg::FileOffsetPast4G, HexNumber(o.fileOffset))};
    if (o.command == ToolCommand::Read && o.file == STDIO_FILE && o.fileOffsetGiven &&
        o.format == ImageFormat::Raw)
        return Fail{Say(Msg::RawStdoutOffset)};

    if (!given.chip.empty()) {
        o.part = FindChipPart(given.chip);
        if (!o.part)
            return Fail{Say(Msg::UnknownPart, given.chip, ChipPartNames())};
        o.partGiven = true;
    }
    const Result<bool> allowed = CheckPartCommand(o);
    if (!allowed)
        return Fail{allowed.Error()};

    o.delayMs = DefaultDelayMs(*o.part);
    if (!delay.empty()) {
        const Result<uint32_t> n = NumberOption("--delay", delay);
        if (!n)
            return Fail{n.Error()};
        o.delayMs = *n;
        if (o.delayMs > MAX_WRITE_DELAY_MS)
            return Fail{Say(Msg::DelayTooLong, delay, MAX_WRITE_DELAY_MS)};
    }
    if (given.poll && given.noPoll)
        return Fail{Say(Msg::PollAndNoPoll)};
    o.poll = programs && (given.poll || (o.part->dataPolling && !given.noPoll));
    o.skipSame = given.skipSame;
    o.watch = given.watch;
    o.quiet = given.quiet;
    if (given.poll && o.delayMs < 1)
        return Fail{Say(Msg::PollDelayZero)};
    if (o.poll && o.delayMs < 1)
        return Fail{Say(Msg::PolledDelayZero, delay, o.part->name)};
    if (o.watch && o.file == STDIO_FILE)
        return Fail{Say(Msg::WatchNotStdin)};
    return o;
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

    GivenWords given;
    app.add_option("command", given.words);
    app.add_option("-p,--port", given.port);
    app.add_option("-f,--format", given.format);
    app.add_option("--chip-offset", given.chipOffset);
    app.add_option("--file-offset", given.fileOffset);
    app.add_option("--length", given.length);
    app.add_option("-d,--delay", given.delay);
    app.add_option("--chip", given.chip);
    app.add_flag("--poll", given.poll);
    app.add_flag("--no-poll", given.noPoll);
    app.add_flag("--skip-same", given.skipSame);
    app.add_flag("--watch", given.watch);
    app.add_flag("-q,--quiet", given.quiet);

    // CLI11 answers version and its own parse errors with exceptions; they end here.
    ParsedCommandLine result;
    try {
        app.parse(argc, argv);
        if (help) {
            out << Say(Msg::Help, DefaultPortName());
            return result;
        }
    } catch (const CLI::CallForVersion &) {
        out << VERSION << '\n';
        return result;
    } catch (const CLI::ParseError &e) {
        err << "x2816: " << ParseErrorText(e) << '\n' << Say(Msg::RunHelp) << '\n';
        result.exitCode = EXIT_USAGE;
        return result;
    }
    Result<ToolOptions> checked = CheckedOptions(app, given);
    if (!checked) {
        err << "x2816: " << checked.Error() << '\n' << Say(Msg::RunHelp) << '\n';
        result.exitCode = EXIT_USAGE;
        return result;
    }
    result.options = std::move(*checked);
    return result;
}
