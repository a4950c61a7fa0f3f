#include "platform/tool_console.h"

#include <cstdlib>
#include <unistd.h>

namespace {

std::string Variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

Language StartLanguage() {
    return PosixLanguage(
        {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")});
}

// The terminal takes the bytes as they are: UTF-8 in a UTF-8 locale.
struct ConsoleOutput::Streams {};

ConsoleOutput::ConsoleOutput() : errIsTerminal_(isatty(STDERR_FILENO)) {}

ConsoleOutput::~ConsoleOutput() = default;
