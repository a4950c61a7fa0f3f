#include "platform/tool_console.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <libintl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::string Variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

size_t Columns(int fd) {
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : TERMINAL_COLUMNS;
}

} // namespace

void KeepStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only even for stdout and stderr: a write to them then fails as
        // a lost output, where /dev/null would take it without a word. open
        // gives the lowest free number: this one.
        (void)!open("/dev/null", O_RDONLY);
    }
}

Language StartLanguage() {
    const Language language = PosixLanguage(
        {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")});
    // The system's own texts (strerror) in Russian too, where the C library
    // has them (Debian's libc-l10n) and the locale is installed; numbers keep
    // the C locale's form.
    if (language == Language::Russian) {
        std::setlocale(LC_MESSAGES, "");
        // In UTF-8 as the table's texts, not in the C locale's ASCII.
        bind_textdomain_codeset("libc", "UTF-8");
    }
    return language;
}

// The terminal takes the bytes as they are: UTF-8 in a UTF-8 locale.
struct ConsoleOutput::Streams {};

ConsoleOutput::ConsoleOutput()
    : errIsTerminal_(isatty(STDERR_FILENO)), outColumns_(Columns(STDOUT_FILENO)),
      errColumns_(Columns(STDERR_FILENO)) {
    const std::string term = Variable("TERM");
    errMovesCursor_ = errIsTerminal_ && !term.empty() && term != "dumb";
}

ConsoleOutput::~ConsoleOutput() = default;

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO);
}

void ReadStandardInputAsBytes() {}
