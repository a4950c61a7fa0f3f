// Numbers in hexadecimal as the tool's messages and the load files write them:
// upper-case digits, no prefix. The dialog's fields have their own
// wide-character FormatHex (ui/hex_text.h).
#pragma once

#include <cstdint>
#include <string>

// Appends value in at least digits digits, zero-padded; more when it needs them.
inline void AppendHexDigits(std::string &out, uint32_t value, int digits) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    int shift = (digits - 1) * 4;
    while (shift < 28 && (value >> (shift + 4)) != 0)
        shift += 4;
    for (; shift >= 0; shift -= 4)
        out += DIGITS[(value >> shift) & 0xF];
}

inline std::string HexDigits(uint32_t value, int digits = 1) {
    std::string text;
    AppendHexDigits(text, value, digits);
    return text;
}

// "0x1A3": a number as the messages show it, the way it is typed on the command line.
inline std::string HexNumber(uint32_t value) {
    return "0x" + HexDigits(value);
}
