#include "cli/options.h"

#include "base/hex_digits.h"
#include "cli/command_table.h"
#include "cli/number_text.h"
#include "cli/report.h"
#include "core/transfer.h"
#include "text/messages.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

namespace {

// X2816_VERSION: the project's version, from the top CMakeLists.txt.
constexpr char VERSION[] = "x2816 " X2816_VERSION;

// An option missing from the table below is accepted with every command. A name in it must also be
// registered in ParseCommandLine, because get_option throws for one it does not know.
struct OptionScope {
    const char *name;
    Scope scope;
};

constexpr OptionScope OPTION_SCOPES[] = {
    {"--file-offset", Scope::WithFile}, {"--format", Scope::WithFile},
    {"--delay", Scope::Waits},          {"--poll", Scope::Programs},
    {"--no-poll", Scope::Programs},     {"--skip-same", Scope::Programs},
    {"--no-page", Scope::Programs},     {"--watch", Scope::Writes},
    {"--chip-offset", Scope::Blocks},   {"--length", Scope::Blocks},
    {"--log", Scope::Boards},
};

Scope ScopeOf(const std::string &longName) {
    for (const OptionScope &s : OPTION_SCOPES)
        if (longName == s.name)
            return s.scope;
    return Scope::AnyCommand;
}

std::string RefusalText(const OptionScope &scope, const CommandRow &c, const std::string &file) {
    switch (scope.scope) {
    case Scope::Programs:
        return Say(Msg::OnlyWriteAndErase, scope.name, c.name);
    case Scope::Writes:
        return Say(Msg::OnlyWrite, scope.name, c.name);
    case Scope::Waits:
        return Say(Msg::OnlyWaits, scope.name, c.name);
    case Scope::Blocks:
        return Say(Msg::OnlyBlocks, scope.name, c.name);
    case Scope::Boards:
        return Say(Msg::OnlyBoards, scope.name,
                   file.empty() ? std::string(c.name) : std::string(c.name) + " FILE");
    case Scope::WithFile:
    case Scope::AnyCommand:
        break;
    }
    return Say(c.file == FileRule::MayHaveFile ? Msg::NotWithoutFile : Msg::OnlyWithFile,
               scope.name, c.name);
}

// Whether the help's entry of an option ("  -p, --port PORT   ...") acts on the command.
bool EntryActsOn(const std::string &entry, const CommandRow &c) {
    const std::string names = entry.substr(2, entry.find("  ", 2) - 2);
    for (size_t at = names.find("--"); at != std::string::npos; at = names.find("--", at + 2))
        if (!ScopeActsOn(ScopeOf(names.substr(at, names.find_first_of(" ,", at) - at)), c))
            return false;
    return true;
}

// The help of one command: its line of the commands and the entries of the
// options that act on it. The help's layout is the same in both languages: an
// entry starts with two spaces, its lines that carry on with more.
std::string CommandHelp(const std::string &help, const CommandRow &c) {
    std::istringstream lines(help);
    std::string text, line;
    bool keep = true;
    while (std::getline(lines, line)) {
        // A line of more spaces carries on the entry above, kept or not with it.
        if (line.rfind("  -", 0) == 0)
            keep = EntryActsOn(line, c);
        else if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0)
            keep = line.compare(2, std::strlen(c.name) + 1, std::string(c.name) + " ") == 0;
        else if (line.rfind("  ", 0) != 0)
            keep = true;
        if (keep)
            text += line + '\n';
    }
    return text;
}

// The name goes into the message only; ParseNumber sees just the text.
Result<uint32_t> NumberOption(const std::string &name, const std::string &text) {
    if (const auto value = ParseNumber(text))
        return *value;
    return Fail{Say(Msg::NotANumber, name, text)};
}

// The options by name, as CLI11 is told them below.
struct OptionName {
    char letter; // 0: no short name
    const char *name;
    bool takesValue;
};

constexpr OptionName OPTION_NAMES[] = {
    {'p', "port", true},      {'f', "format", true}, {0, "chip-offset", true},
    {0, "file-offset", true}, {0, "length", true},   {'d', "delay", true},
    {0, "chip", true},        {0, "poll", false},    {0, "no-poll", false},
    {0, "skip-same", false},  {0, "watch", false},   {'q', "quiet", false},
    {'h', "help", false},     {0, "version", false}, {0, "log", true},
    {0, "no-page", false},
};

const OptionName *FindOption(const std::string &name, char letter) {
    for (const OptionName &o : OPTION_NAMES)
        if (letter ? o.letter == letter : name == o.name)
            return &o;
    return nullptr;
}

// The words for CLI11, read once before it: what it would take otherwise than
// meant, or answer in its own English words, is the table's usage error here.
// A value given to a flag (--quiet=x), an empty value after "=" (--port=,
// where CLI11 takes the next word), an option that ends the line without its
// value; "-p=sim" is "-p sim" (CLI11 would take "=sim"). The first of --help,
// --version and such an error answers; the help of the command given.
struct PreparedWords {
    std::vector<std::string> words; // argv[0] first
    std::string error;
    bool help = false, version = false;
    std::string command; // the first word that is neither an option nor its value
};

PreparedWords PrepareWords(int argc, const char *const *argv) {
    PreparedWords p;
    p.words.emplace_back(argc > 0 ? argv[0] : "x2816");
    auto answered = [&] { return !p.error.empty() || p.help || p.version; };
    auto fail = [&](const std::string &error) {
        if (!answered())
            p.error = error;
    };
    auto flag = [&](const OptionName &o) {
        if (answered())
            return;
        p.help = std::string(o.name) == "help";
        p.version = std::string(o.name) == "version";
    };
    bool options = true; // until "--"
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options || word.size() < 2 || word[0] != '-') {
            if (p.command.empty())
                p.command = word;
            p.words.push_back(word);
            continue;
        }
        if (word == "--") {
            options = false;
            p.words.push_back(word);
            continue;
        }
        // The option's value from the next word; the next word is never an option then.
        auto valueFollows = [&](const OptionName &o) {
            if (i + 1 == argc)
                fail(Say(Msg::OptionNeedsValue, std::string("--") + o.name));
            else
                p.words.push_back(argv[++i]);
        };
        if (word[1] == '-') {
            const size_t equals = word.find('=');
            const OptionName *o = FindOption(word.substr(2, equals - 2), 0);
            p.words.push_back(word);
            if (!o) // left to CLI11, which keeps it for the unknown options
                continue;
            const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
            if (!o->takesValue && equals != std::string::npos)
                fail(Say(Msg::FlagTakesNoValue, std::string("--") + o->name, value));
            else if (!o->takesValue)
                flag(*o);
            else if (equals != std::string::npos && value.empty())
                fail(Say(Msg::EmptyValue, std::string("--") + o->name));
            else if (equals == std::string::npos)
                valueFollows(*o);
            continue;
        }
        // Short options, one or more in a word (-qp sim): flags, then perhaps one with a value.
        size_t at = 1;
        const OptionName *o = nullptr;
        bool bad = false;
        for (; at < word.size() && (o = FindOption("", word[at])) && !o->takesValue; ++at) {
            if (at + 1 < word.size() && word[at + 1] == '=') {
                fail(Say(Msg::FlagTakesNoValue, std::string("--") + o->name, word.substr(at + 2)));
                bad = true;
                break;
            }
            flag(*o);
        }
        if (!o || !o->takesValue || bad) {
            p.words.push_back(word); // an unknown letter is CLI11's to keep among the unknown
            continue;
        }
        p.words.push_back(word.substr(0, at + 1));
        const std::string value = word.substr(at + 1);
        if (value.empty())
            valueFollows(*o);
        else if (value == "=")
            fail(Say(Msg::EmptyValue, std::string("--") + o->name));
        else
            p.words.push_back(value[0] == '=' ? value.substr(1) : value);
    }
    return p;
}

std::string Lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What the command line gave, as CLI11 parsed it, before any check of ours.
struct GivenWords {
    std::vector<std::string> words; // the command and its file
    std::string port, chipOffset, fileOffset, length, delay, format, chip, log;
    bool quiet = false, poll = false, noPoll = false, skipSame = false, watch = false,
         noPage = false;
};

// The commands that only some parts allow.
Status CheckPartCommand(const CommandRow &command, const ToolOptions &o) {
    switch (command.part) {
    case PartRule::AnyPart:
        break;
    case PartRule::WithSdp: {
        if (o.part->sdp)
            break;
        std::string withSdp;
        for (const ChipPart *p = ChipPartsBegin(); p != ChipPartsEnd(); ++p)
            if (p->sdp)
                withSdp += (withSdp.empty() ? "" : ", ") + std::string(p->name);
        return Fail{Say(Msg::NoSdp, command.name, o.part->name, withSdp)};
    }
    case PartRule::Ram:
        if (o.part->kind != PartKind::Ram)
            return Fail{Say(Msg::TestBoardNeedsRam, o.part->name)};
        break;
    }
    return {};
}

// The words: no unknown option, no empty value, a command and its file.
Result<const CommandRow *> CheckWords(CLI::App &app, const GivenWords &given, ToolOptions &o) {
    const std::vector<std::string> &words = given.words;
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
        return Fail{Say(Msg::MissingCommand, CommandList())};

    const CommandRow *command = FindCommand(words[0]);
    if (!command)
        return Fail{Say(Msg::UnknownCommand, words[0], CommandList())};
    o.command = command->command;
    if (command->file == FileRule::NoFile && words.size() > 1)
        return Fail{Say(Msg::TakesNoFile, command->name, words[1])};
    if (words.size() > 2)
        return Fail{Say(Msg::TooManyArguments, words[2])};
    if (words.size() == 2 && words[1].empty())
        return Fail{Say(Msg::EmptyFileName, command->name)};
    if (words.size() == 2)
        o.file = words[1];
    else if (command->file == FileRule::NeedsFile)
        return Fail{Say(Msg::NeedsFile, command->name)};
    return command;
}

// Each option given acts on the command (OPTION_SCOPES).
Status CheckScopes(CLI::App &app, const CommandRow &command, const ToolOptions &o) {
    for (const OptionScope &scope : OPTION_SCOPES)
        if (app.get_option(scope.name)->count() != 0 &&
            (!ScopeActsOn(scope.scope, command) ||
             (scope.scope == Scope::WithFile && o.file.empty()) ||
             (scope.scope == Scope::Boards && !o.file.empty() &&
              o.command == ToolCommand::Checksum)))
            return Fail{RefusalText(scope, command, o.file)};
    return {};
}

// The file's format, the ports and the block.
Status CheckPlaces(const GivenWords &given, ToolOptions &o) {
    const std::string &port = given.port, &chipOffset = given.chipOffset,
                      &fileOffset = given.fileOffset, &length = given.length,
                      &format = given.format;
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
        o.ports = {DefaultPortChoice()};
    } else {
        Result<std::vector<PortChoice>> list = ParsePortList(port);
        if (!list)
            return Fail{"--port: " + list.Error()};
        o.ports = std::move(*list);
    }
    if (o.command == ToolCommand::Read && o.ports.size() > 1)
        return Fail{Say(Msg::ReadOnePort)};
    o.logDir = given.log;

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
        return Fail{length.empty() ? Say(Msg::ChipOffsetPastEnd, BlockAddress(o.chipOffset))
                                   : Say(Msg::LengthZero)};
    case BlockCheck::PastChipEnd:
        return Fail{Say(Msg::BlockPastEnd, HexNumber(o.length), BlockAddress(o.chipOffset))};
    }
    // The block may end at the last 32-bit address, 0xFFFFFFFF, and no further.
    if (uint64_t{o.fileOffset} + o.length > uint64_t{UINT32_MAX} + 1)
        return Fail{Say(Msg::FileOffsetPast4G, HexNumber(o.fileOffset))};
    if (o.command == ToolCommand::Read && o.file == STDIO_FILE && o.fileOffsetGiven &&
        o.format == ImageFormat::Raw)
        return Fail{Say(Msg::RawStdoutOffset)};
    return {};
}

// The part, the commands it allows, and the waits for it.
Status CheckPartAndWaits(const GivenWords &given, const CommandRow &command, ToolOptions &o) {
    const std::string &delay = given.delay;
    if (!given.chip.empty()) {
        o.part = FindChipPart(Lower(given.chip)); // as printed on the chip, AT28C16 too
        if (!o.part)
            return Fail{Say(Msg::UnknownPart, given.chip, ChipPartNames())};
        o.partGiven = true;
        // What --chip says is in the socket is in the simulated ones too.
        for (PortChoice &p : o.ports)
            if (p.kind == PortChoice::Sim)
                p.simPart = o.part->name;
        }
    if (const Status allowed = CheckPartCommand(command, o); !allowed)
        return allowed;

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
    o.poll = ScopeActsOn(Scope::Programs, command) &&
             (given.poll || (o.part->dataPolling && !given.noPoll));
    o.skipSame = given.skipSame;
    o.pages = ScopeActsOn(Scope::Programs, command) && o.part->pageSize > 0 && !given.noPage;
    o.watch = given.watch;
    o.quiet = given.quiet;
    if (given.poll && o.delayMs < 1)
        return Fail{Say(Msg::PollDelayZero)};
    if (o.poll && o.delayMs < 1)
        return Fail{Say(Msg::PolledDelayZero, delay, o.part->name)};
    if (o.watch && o.file == STDIO_FILE)
        return Fail{Say(Msg::WatchNotStdin)};
    return {};
}

// The checks of the parsed words and values, in the order the user reads them.
Result<ToolOptions> CheckedOptions(CLI::App &app, const GivenWords &given) {
    ToolOptions o;
    const Result<const CommandRow *> command = CheckWords(app, given, o);
    if (!command)
        return Fail{command.Error()};
    if (const Status checked = CheckScopes(app, **command, o); !checked)
        return Fail{checked.Error()};
    if (const Status checked = CheckPlaces(given, o); !checked)
        return Fail{checked.Error()};
    if (const Status checked = CheckPartAndWaits(given, **command, o); !checked)
        return Fail{checked.Error()};
    return o;
}

} // namespace

std::string ToolCommandName(ToolCommand command) {
    return CommandOf(command).name;
}

ParsedCommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                                   std::ostream &err) {
    ParsedCommandLine result;
    auto usageError = [&](const std::string &message) {
        err << "x2816: " << message << '\n' << Say(Msg::RunHelp) << '\n';
        result.exitCode = EXIT_USAGE;
        return result;
    };
    const PreparedWords prepared = PrepareWords(argc, argv);
    if (!prepared.error.empty())
        return usageError(prepared.error);
    if (prepared.help) {
        const CommandRow *command = FindCommand(prepared.command);
        const std::string text = Say(Msg::Help, DefaultPortChoice().name);
        out << (command ? CommandHelp(text, *command) : text);
        return result;
    }
    if (prepared.version) {
        out << VERSION << '\n';
        return result;
    }

    CLI::App app{"", "x2816"};
    // A Windows-style "/x" would take file names and /dev paths for options.
    app.allow_windows_style_options(false);
    // The help is the table's, in the user's language; CLI11's own would be English.
    app.set_help_flag();
    bool help = false, version = false; // answered above
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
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
    app.add_option("--log", given.log);
    app.add_flag("--poll", given.poll);
    app.add_flag("--no-poll", given.noPoll);
    app.add_flag("--skip-same", given.skipSame);
    app.add_flag("--no-page", given.noPage);
    app.add_flag("--watch", given.watch);
    app.add_flag("-q,--quiet", given.quiet);

    // CLI11 answers its own parse errors with exceptions, in its English; they
    // end here, and the words checked above leave it none to raise. Its text
    // is never shown.
    std::vector<const char *> words;
    for (const std::string &word : prepared.words)
        words.push_back(word.c_str());
    try {
        app.parse(static_cast<int>(words.size()), words.data());
    } catch (const CLI::ParseError &) {
        return usageError(Say(Msg::BadCommandLine));
    }
    Result<ToolOptions> checked = CheckedOptions(app, given);
    if (!checked)
        return usageError(checked.Error());
    result.options = std::move(*checked);
    return result;
}
