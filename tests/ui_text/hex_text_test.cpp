// The hexadecimal field texts as the dialog fetches them (at most 7 characters
// of the 8-bit code page), and the size text the File button writes.
#include "ui/hex_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What GetDlgItemTextA hands back from an 8-byte buffer: the first 7 characters.
std::optional<uint32_t> Fetched(const std::string &field) {
    char buffer[8] = {};
    const size_t n = field.size() < 7 ? field.size() : 7;
    std::memcpy(buffer, field.data(), n);
    return ParseHexText(buffer, static_cast<int>(n));
}

TEST(ParseHexTextTest, AcceptsOneToSixUppercaseDigits) {
    struct Case {
        const char *text;
        uint32_t value;
    } cases[] = {
        {"0", 0},
        {"9", 9},
        {"A", 10},
        {"F", 15},
        {"800", 0x800},
        {"7FF", 0x7FF},
        {"000800", 0x800},
        {"FFFFFF", 0xFFFFFF},
        {"0123AB", 0x123AB},
        {"000000", 0},
        {"CDEF", 0xCDEF},
    };
    for (const Case &c : cases) {
        const auto value = Fetched(c.text);
        ASSERT_TRUE(value.has_value()) << "refused '" << c.text << "'";
        EXPECT_EQ(c.value, *value) << "'" << c.text << "'";
    }
}

TEST(ParseHexTextTest, RefusesEverythingElse) {
    // clang-format off
    const char *cases[] = {
        "",                                    // empty field
        "1000000", "0000800", "FFFFFFFF",      // seven or more characters
        "ff", "a", "7fF",                      // lower case
        " 800", "800 ", "8 0",                 // spaces
        "0x800", "800h", "800H", "$800",       // prefixes and suffixes
        "+800", "-1", "8.0",                   // signs and points
        ":", ";", "<", "=", ">", "?", "@",     // the characters between '9' and 'A'
        "G", "Z", "g",                         // letters past F
        "\t1", "1\n",                          // control characters
        "\xC0", "8\xC1", "\xFF",               // bytes from 0x80 up: Cyrillic in code page 1251
    };
    // clang-format on
    for (const char *text : cases)
        EXPECT_FALSE(Fetched(text).has_value()) << "accepted '" << text << "'";
}

TEST(ParseHexTextTest, CountDecidesLengthEvenWithAnEmbeddedTerminator) {
    // The count the platform reports decides "too long"; the digits stop at the NUL.
    EXPECT_FALSE(ParseHexText("1234567", 7).has_value());
    EXPECT_FALSE(ParseHexText("", 0).has_value());
    EXPECT_EQ(0x12u, ParseHexText("12", 2).value());
}

TEST(FormatHexTest, UppercaseDigitsWithoutLeadingZerosOrTerminator) {
    struct Case {
        uint32_t value;
        const wchar_t *text;
    } cases[] = {
        {0, L"0"},
        {0x800, L"800"},
        {0x1000, L"1000"},
        {0xA, L"A"},
        {0xABCDEF, L"ABCDEF"},
        {0x10000000, L"10000000"},
        {0xFFFFFFFF, L"FFFFFFFF"},
        {0x0F0F, L"F0F"},
    };
    for (const Case &c : cases) {
        wchar_t out[12];
        std::wmemset(out, L'#', 12);
        wchar_t *end = FormatHex(c.value, out);
        EXPECT_EQ(std::wstring(c.text), std::wstring(out, end)) << std::hex << c.value;
        EXPECT_EQ(L'#', *end) << "wrote past the digits for " << std::hex << c.value;
    }
}

TEST(FormatHexTest, WhatItWritesParsesBack) {
    for (uint32_t v : {0u, 1u, 0x7FFu, 0x800u, 0xFFFFFFu}) {
        wchar_t wide[9];
        const int n = static_cast<int>(FormatHex(v, wide) - wide);
        char narrow[8] = {};
        for (int i = 0; i < n; ++i)
            narrow[i] = static_cast<char>(wide[i]);
        EXPECT_EQ(v, ParseHexText(narrow, n).value());
    }
}

} // namespace
