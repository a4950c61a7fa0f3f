// The command line of x2816: the command, its file, the block and the port.
// Everything here is checked before any file or port is touched, so a usage
// error never leaves a trace on the board.
#pragma once

#include "cli/port_choice.h"
#include "core/chip_parts.h"
#include "driver/chip_cycles.h"
#include "image/image_format.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

enum class ToolCommand {
    Read,
    Write,
    Verify,
    Blank,
    Erase,
    Checksum,
    Chips,
    Unlock,
    Lock,
    TestBoard
};

// The file name that stands for stdin (write, verify, checksum) or stdout (read).
constexpr char STDIO_FILE[] = "-";

struct ToolOptions {
    ToolCommand command = ToolCommand::Read;
    std::string file; // empty for blank, erase and a checksum of the chip; or STDIO_FILE
    // -f, or by the file's extension: .hex .ihx .ihex Intel HEX, .s19 .s28 .s37
    // .srec .mot S-records, anything else raw.
    ImageFormat format = ImageFormat::Raw;
    bool formatGiven = false; // -f: a raw file is taken as it is, whatever it holds
    // -p's list: one board each, the same command and image on every one.
    std::vector<PortChoice> ports;
    std::string logDir; // --log: one log per board there; empty for none
    uint32_t chipOffset = 0;
    uint32_t fileOffset = 0;
    bool fileOffsetGiven = false; // read: the block goes into the file in place
    uint32_t length = 0;          // always set: the rest of the chip unless given
    // --chip: the part's write cycle and DATA polling set the defaults.
    const ChipPart *part = &DefaultChipPart();
    bool partGiven = false;              // the summaries then name it
    uint32_t delayMs = DEFAULT_DELAY_MS; // -d, or the part's default
    bool quiet = false;
    bool poll = false; // write and erase: given, or the part's default unless --no-poll
    bool skipSame = false;
    // write and erase: page writes, the default for a part with pages unless --no-page
    bool pages = false;
    bool watch = false; // write: again each time the file changes, until Ctrl-C
};

// The exit codes of the tool, also the scripts' contract.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_DIFFERS = 1, // verify, write, erase, blank found a byte that is not as it should be
    EXIT_USAGE = 2,
    EXIT_FILE = 3,
    EXIT_PORT = 4,
    EXIT_OUTPUT = 4, // a result that could not be written to stdout: lost, as with a port error
    EXIT_SIGNAL_BASE = 128, // a stop signal's exit is 128 + its number, as a shell reports it
    EXIT_INTERRUPTED = 130, // SIGINT
};

// "write", "test-board": the command as it is given.
std::string ToolCommandName(ToolCommand command);

struct ParsedCommandLine {
    std::optional<ToolOptions> options; // empty: nothing to run, exit with exitCode
    int exitCode = EXIT_OK;
};

// Help and version go to out (exit 0); usage errors to err, one line naming
// what is wrong and a hint to --help (exit 2).
ParsedCommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                                   std::ostream &err);
