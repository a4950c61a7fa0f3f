// The hexadecimal texts of the dialog: the parameter fields as typed, and the
// file size that the File button puts into the length field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The longest field text that passes; a fetch into the 8-byte buffer can return 7.
constexpr int HEX_FIELD_MAX_DIGITS = 6;

// text: the n characters fetched from a field (8-bit code page), NUL-terminated.
// Passes 1 to 6 digits 0-9, A-F, most significant first; nothing else: no
// lower case, prefix, suffix, sign or space. Six digits cannot overflow.
std::optional<uint32_t> ParseHexText(const char *text, int n);

// Writes 1 to 8 uppercase digits of value, no leading zeros and no terminator,
// and returns the position just past the last digit.
wchar_t *FormatHex(uint32_t value, wchar_t *out);
