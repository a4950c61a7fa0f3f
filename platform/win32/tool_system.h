// What the command-line tool needs from Windows beyond the port: the user's
// language, and the system's text for an error code.
#pragma once

#include "cli/messages.h"

#include <cstdint>
#include <string>

// "error 5: Access is denied." in the user's language, from FormatMessageW.
std::string WindowsErrorText(uint32_t code);

// The language of the tool's texts: LC_ALL or LANG when set, else the UI language.
Language StartLanguage();
