/*
 * Holds one constant row per command and answers questions about it by name, by enum value and by
 * option scope. Row order is checked against ToolCommand at compile time, which lets CommandOf
 * index directly while FindCommand compares text. The rows never change, so pointers and
 * references to them stay valid for the whole run.
 */
#include "cli/command_table.h"

#include "base/table_order.h"
#include "cli/tool_run.h"

#include <initializer_list>
#include <iterator>

namespace {

// ORs the flags into one mask, so a scope listed twice does no harm: Waits (8) and Boards (32)
// give 40.
constexpr unsigned Scopes(std::initializer_list<Scope> scopes) {
    unsigned bits = 0;
    for (const Scope s : scopes)
        bits |= static_cast<unsigned>(s);
    return bits;
}

constexpr unsigned PROGRAMS = Scopes({Scope::Programs, Scope::Waits, Scope::Blocks, Scope::Boards});
// 58 from PROGRAMS plus Writes (4) makes 62: write takes every option that erase does.
constexpr unsigned WRITES = PROGRAMS | Scopes({Scope::Writes});
constexpr unsigned BLOCKS = Scopes({Scope::Blocks, Scope::Boards});
constexpr unsigned WAITS = Scopes({Scope::Waits, Scope::Boards});
constexpr unsigned BOARDS = Scopes({Scope::Boards});

// A checksum of a FILE reaches no board either: CheckedOptions sees to it.
// clang-format off
constexpr CommandRow COMMANDS[] = {
    // name, command, file, part, option scopes,
    //     handler, tally of several boards
    {"read", ToolCommand::Read, FileRule::NeedsFile, PartRule::AnyPart, BLOCKS,
     &ToolRun::Read, Msg::GangWritten},
    {"write", ToolCommand::Write, FileRule::NeedsFile, PartRule::AnyPart, WRITES,
     &ToolRun::Write, Msg::GangWritten},
    {"verify", ToolCommand::Verify, FileRule::NeedsFile, PartRule::AnyPart, BLOCKS,
     &ToolRun::Verify, Msg::GangVerified},
    {"blank", ToolCommand::Blank, FileRule::NoFile, PartRule::AnyPart, BLOCKS,
     &ToolRun::Blank, Msg::GangBlank},
    {"erase", ToolCommand::Erase, FileRule::NoFile, PartRule::AnyPart, PROGRAMS,
     &ToolRun::Erase, Msg::GangErased},
    {"checksum", ToolCommand::Checksum, FileRule::MayHaveFile, PartRule::AnyPart, BLOCKS,
     &ToolRun::Checksum, Msg::GangChecksum},
    {"chips", ToolCommand::Chips, FileRule::NoFile, PartRule::AnyPart, 0,
     nullptr, Msg::GangWritten},
    {"unlock", ToolCommand::Unlock, FileRule::NoFile, PartRule::WithSdp, WAITS,
     &ToolRun::Protection, Msg::GangUnlocked},
    {"lock", ToolCommand::Lock, FileRule::NoFile, PartRule::WithSdp, WAITS,
     &ToolRun::Protection, Msg::GangLocked},
    {"test-board", ToolCommand::TestBoard, FileRule::NoFile, PartRule::Ram, BOARDS,
     &ToolRun::TestBoardLines, Msg::GangTested},
};
// clang-format on

static_assert(InEnumOrder(COMMANDS, &CommandRow::command),
              "the rows are in the order of ToolCommand");

} // namespace

const CommandRow *CommandsBegin() {
    return std::begin(COMMANDS);
}

const CommandRow *CommandsEnd() {
    return std::end(COMMANDS);
}

// Exact, case-sensitive match; null for an unknown name, so the caller must check before using the
// row.
const CommandRow *FindCommand(const std::string &name) {
    for (const CommandRow &c : COMMANDS)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The command must have a row, since the index is not checked here.
const CommandRow &CommandOf(ToolCommand command) {
    return COMMANDS[static_cast<size_t>(command)];
}

// AnyCommand is 0 and would fail the mask test below, so it is answered first.
bool ScopeActsOn(Scope scope, const CommandRow &c) {
    if (scope == Scope::AnyCommand)
        return true;
    // No row's mask carries the WithFile bit; the file rule decides instead, and MayHaveFile
    // counts as taking one.
    if (scope == Scope::WithFile)
        return c.file != FileRule::NoFile;
    return (c.scopes & static_cast<unsigned>(scope)) != 0;
}

std::string CommandList() {
    std::string head;
    // Stops one row early, because the last name goes to the message separately, after its "or".
    for (const CommandRow *c = CommandsBegin(); c + 1 != CommandsEnd(); ++c)
        head += (head.empty() ? "" : ", ") + std::string(c->name);
    return Say(Msg::ListOr, head, (CommandsEnd() - 1)->name);
}
