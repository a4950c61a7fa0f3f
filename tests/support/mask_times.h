// The tools' summaries with their durations masked, for comparing them whole.
#pragma once

#include <regex>
#include <string>

// "... in 20.6 s" -> "... in T", "... за 7 мс" and "... за 1,1 с" -> "... за T".
inline std::string MaskTimes(const std::string &text) {
    // "мс" or "с": a multibyte letter takes no "?" of its own.
    static const std::regex time(R"((in|за) [0-9]+([.,][0-9]+)? (m?s|мс|с))");
    return std::regex_replace(text, time, "$1 T");
}
