// The tool's console: its language, its command line as UTF-8, and stdout and
// stderr taking UTF-8 text. One implementation per platform, in
// platform/linux and platform/win32.
#pragma once

#include "text/messages.h"

#include <cstddef>
#include <memory>
#include <streambuf>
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
// user's UI language); on Linux English where the terminal's character set
// has no Cyrillic letters.
Language StartLanguage();

// Whether stdout is a terminal: read - refuses to put a binary image there.
bool StdoutIsTerminal();

// The file "-" of write, verify and checksum: stdin gives its bytes as they
// are. Windows: no LF made of CRLF, no end at ^Z; Linux: nothing to do.
void ReadStandardInputAsBytes();

// ErrnoWords with the C library's own text (strerror); on Windows a file
// another program holds, which the C runtime calls "permission denied", is
// named so.
std::string SystemErrorText(int error);

// A stream buffer that gathers a stream's UTF-8 text and hands it on at each
// flush (std::cerr flushes after every output), in whole characters: one cut
// by the end of the text waits for its other bytes.
class Utf8TextBuffer : public std::streambuf {
  protected:
    // False when the text could not be written: the stream goes bad.
    virtual bool Put(const std::string &text) = 0;

    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        pending_.append(s, static_cast<size_t>(n));
        return n;
    }
    int sync() override {
        size_t whole = pending_.size();
        for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte
            const size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (needs > back)
                whole = pending_.size() - back;
            break;
        }
        const std::string text = pending_.substr(0, whole);
        pending_.erase(0, whole);
        return text.empty() || Put(text) ? 0 : -1;
    }

  private:
    std::string pending_;
};

// While it lives, std::cout and std::cerr take UTF-8. Linux: as they are in
// a UTF-8 locale (and in the C locale), else converted to the locale's
// character set (KOI8-R, CP1251, ...).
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
