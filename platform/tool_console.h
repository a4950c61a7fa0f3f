// The tool's console: its language, its command line as UTF-8, and stdout and
// stderr taking UTF-8 text. One implementation per platform, in
// platform/linux and platform/win32.
#pragma once

#include "cli/messages.h"

#include <memory>
#include <string>
#include <vector>

// The language of the tool's texts, from the environment (and on Windows the
// user's UI language); on Linux English where the terminal's character set
// has no Cyrillic letters.
Language StartLanguage();

// How much of text ends on a whole UTF-8 character: a character cut by the
// end of a stream's text waits for its other bytes.
inline size_t WholeUtf8(const std::string &text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        const size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needs > back ? text.size() - back : text.size();
    }
    return text.size();
}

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

  private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
    bool errIsTerminal_ = false;
};
