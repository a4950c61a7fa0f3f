#include "platform/tool_console.h"

#include "platform/win32/windows_error.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <iostream>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING // Windows 10; older MinGW headers lack it
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

std::string Variable(const wchar_t *name) {
    const wchar_t *value = _wgetenv(name);
    return value ? Utf8(value) : std::string();
}

// A stream's text, UTF-8, to one of the process's standard handles. A
// console takes it as UTF-16 through WriteConsoleW, so it shows whatever the
// console's code page; a file or a pipe gets the UTF-8 bytes, lines ending in
// CRLF as the C runtime's text mode writes them. Written at each flush
// (std::cerr flushes after every output).
class HandleBuffer : public Utf8TextBuffer {
  public:
    explicit HandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
        DWORD mode;
        console_ = GetConsoleMode(handle_, &mode) != 0;
    }
    bool IsConsole() const { return console_; }
    // The console window's width; a console buffer is wider than its window.
    size_t Columns() const {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!console_ || !GetConsoleScreenBufferInfo(handle_, &info))
            return TERMINAL_COLUMNS;
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        return width > 0 ? static_cast<size_t>(width) : TERMINAL_COLUMNS;
    }

  protected:
    bool Put(const std::string &text) override { return console_ ? ToConsole(text) : ToFile(text); }

  private:
    bool ToConsole(const std::string &text) {
        const std::wstring wide = Wide(text);
        for (size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                               &written, nullptr) ||
                written == 0)
                return Failed();
            done += written;
        }
        return true;
    }

    bool ToFile(const std::string &text) {
        std::string bytes;
        for (const char c : text) {
            if (c == '\n')
                bytes.push_back('\r');
            bytes.push_back(c);
        }
        for (size_t done = 0; done < bytes.size();) {
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                           &written, nullptr) ||
                written == 0)
                return Failed();
            done += written;
        }
        return true;
    }

    // The stream goes bad; errno says why, as the tool reports it.
    static bool Failed() {
        const DWORD error = GetLastError();
        errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA      ? EPIPE
                                                                            : EIO;
        return false;
    }

    HANDLE handle_;
    bool console_ = false;
};

} // namespace

std::string SystemErrorText(int error) {
    // The C runtime makes EACCES of a sharing or lock violation too, keeping
    // the system's code beside it: a file another program holds.
    if (error == EACCES &&
        (_doserrno == ERROR_SHARING_VIOLATION || _doserrno == ERROR_LOCK_VIOLATION))
        return Say(Msg::InUseByAnotherProgram);
    // Its texts are English whatever the system's language.
    return ErrnoWords(error, error ? std::strerror(error) : "");
}

void KeepStandardDescriptors() {}

Language StartLanguage() {
    LocaleVariables v;
    v.lcAll = Variable(L"LC_ALL");
    v.lang = Variable(L"LANG");
    return WindowsLanguage(v, GetUserDefaultUILanguage());
}

struct ConsoleOutput::Streams {
    HandleBuffer out{STD_OUTPUT_HANDLE}, err{STD_ERROR_HANDLE};
    std::streambuf *oldOut = nullptr, *oldErr = nullptr;
    DWORD oldErrMode = 0;
    bool errModeSet = false;
};

ConsoleOutput::ConsoleOutput() : streams_(std::make_unique<Streams>()) {
    streams_->oldOut = std::cout.rdbuf(&streams_->out);
    streams_->oldErr = std::cerr.rdbuf(&streams_->err);
    errIsTerminal_ = streams_->err.IsConsole();
    outColumns_ = streams_->out.Columns();
    errColumns_ = streams_->err.Columns();
    // Windows 10 and later take the cursor moves once asked; older ones refuse.
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (errIsTerminal_ && GetConsoleMode(err, &mode)) {
        streams_->oldErrMode = mode;
        errMovesCursor_ = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                          SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        streams_->errModeSet = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 && errMovesCursor_;
    }
}

ConsoleOutput::~ConsoleOutput() {
    std::cout.flush();
    std::cerr.flush();
    if (streams_->errModeSet)
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), streams_->oldErrMode);
    std::cout.rdbuf(streams_->oldOut);
    std::cerr.rdbuf(streams_->oldErr);
}

bool StdoutIsTerminal() {
    return _isatty(_fileno(stdout));
}

void ReadStandardInputAsBytes() {
    _setmode(_fileno(stdin), _O_BINARY);
}
