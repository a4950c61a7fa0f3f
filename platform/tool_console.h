// The tool's console: its language, its command line as UTF-8, and stdout and
// stderr taking UTF-8 text. One implementation per platform, in
// platform/linux and platform/win32.
#pragma once

#include "text/messages.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The columns assumed where the terminal's width is not known (not a terminal).
constexpr size_t TERMINAL_COLUMNS = 80;

// Called first, before anything is opened: a descriptor 0, 1 or 2 that the
// parent left closed is taken by /dev/null, so that the port (or any file the
// tool opens) never becomes stdout or stderr and gets the tool's text. Output
// to a stream that was closed fails (stdout: exit 4); stdin reads as empty.
// Windows: nothing to do, the port is no handle of the process's.
void KeepStandardDescriptors();

// The language of the tool's texts, from the environment (and on Windows the
// user's UI language).
Language StartLanguage();

// Whether stdout is a terminal: read - refuses to put a binary image there.
bool StdoutIsTerminal();

// The file "-" of write, verify and checksum: stdin gives its bytes as they
// are. Windows: no LF made of CRLF, no end at ^Z; Linux: nothing to do.
void ReadStandardInputAsBytes();

// While it lives, std::cout and std::cerr take UTF-8. Linux: as they are.
// Windows: text for a console goes through WriteConsoleW, whatever the
// console's code page; redirected, it is written as UTF-8 with CRLF line ends.
class ConsoleOutput {
  public:
    ConsoleOutput();
    ~ConsoleOutput(); // flushes both and puts the streams back
    ConsoleOutput(const ConsoleOutput &) = delete;
    ConsoleOutput &operator=(const ConsoleOutput &) = delete;

    bool ErrIsTerminal() const { return errIsTerminal_; }
    // The width of the terminal that stdout or stderr shows on, taken at
    // start; TERMINAL_COLUMNS when it is not a terminal.
    size_t OutColumns() const { return outColumns_; }
    size_t ErrColumns() const { return errColumns_; }
    // A terminal that takes a VT100's cursor moves (Windows: a console that
    // was switched to them).
    bool ErrMovesCursor() const { return errMovesCursor_; }

  private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
    bool errIsTerminal_ = false;
    size_t outColumns_ = TERMINAL_COLUMNS, errColumns_ = TERMINAL_COLUMNS;
    bool errMovesCursor_ = false;
};
