/*
 * Chooses the language from four locale variables; an unset one counts as empty, never as null.
 */
#include "tool_system.h"

#include <cstdlib>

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
