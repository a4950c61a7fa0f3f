/*
 * Converts between hexadecimal text and 32-bit values, digit by digit and without shared state.
 */
#include "hex_text.h"

std::optional<uint32_t> ParseHexText(const char *text, int n) {
    if (n <= 0 || n > HEX_FIELD_MAX_DIGITS)
        return std::nullopt;
    uint32_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - 0x30u;
        else if (c >= 'A' && c <= 'F')
            digit = c - 0x37u;
        else
            return std::nullopt;
        // "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return value;
}

wchar_t *FormatHex(uint32_t value, wchar_t *out) {
    // Digits come out lowest first, so they fill the scratch from its end; eight cover all 32
    // bits.
    wchar_t scratch[8];
    wchar_t *digit = scratch + 8;
    do { // the first digit comes before the test, so 0 gives "0"
        const uint32_t d = value & 0xF;
        *--digit = static_cast<wchar_t>(d < 10 ? L'0' + d : L'A' + (d - 10));
        value >>= 4;
    } while (value != 0);
    while (digit != scratch + 8)
        *out++ = *digit++;
    return out;
}
