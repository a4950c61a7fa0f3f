// Windows texts for the command-line tool: UTF-8 and UTF-16, and the system's
// words for an error code.
#pragma once

#include <cstdint>
#include <string>

std::string Utf8(const std::wstring &text);
std::wstring Wide(const std::string &utf8);

// "error 5: Access is denied" in the tool's language where the system has it,
// from FormatMessageW.
std::string WindowsErrorText(uint32_t code);
