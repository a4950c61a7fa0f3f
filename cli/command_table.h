// The commands of x2816, one row each: the name, whether it takes a FILE, the
// options that act on it, what runs it on the board, and the tally of several
// boards. The parse, the scope checks, the dispatch and the lists of commands
// in the messages are made from the rows.
#pragma once

#include "cli/options.h"
#include "text/messages.h"

#include <string>

class ChipCycles;
class ToolRun;

enum class FileRule { NoFile, NeedsFile, MayHaveFile };
// The parts a command is for (--chip): any, those with software data
// protection, or a RAM (the board test writes every byte).
enum class PartRule { AnyPart, WithSdp, Ram };

// Where an option acts (OPTION_SCOPES in options.cpp); given to any other
// command it is a usage error. The port, --chip and -q belong to every
// command, the block to those that move one; a checksum of a FILE reads no
// chip, but its block still comes from the chip's offsets.
enum class Scope : unsigned {
    AnyCommand = 0,
    WithFile = 1, // once a FILE is given, to a command that takes one
    Programs = 2,
    Writes = 4,
    Waits = 8,
    Blocks = 16,
    Boards = 32,
};

struct CommandRow {
    const char *name;
    ToolCommand command;
    FileRule file;
    PartRule part;
    unsigned scopes; // the Scope bits that act on it, WithFile aside (see file)
    // The command on the board; null for one that ends before any port (chips).
    int (ToolRun::*run)(ChipCycles &cycles);
    Msg tally; // several boards: what the passed ones did
};

// The rows, in the order of ToolCommand.
const CommandRow *CommandsBegin();
const CommandRow *CommandsEnd();
const CommandRow *FindCommand(const std::string &name);
const CommandRow &CommandOf(ToolCommand command);

// Whether the options of a scope act on the command; those WithFile only
// once a FILE is given.
bool ScopeActsOn(Scope scope, const CommandRow &c);

// "read, write, ... lock or test-board", in the current language.
std::string CommandList();
