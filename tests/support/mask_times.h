// The tools' summaries with their durations masked, for comparing them whole.
#pragma once

#include <regex>
#include <string>

// "... in 20.6 s" -> "... in T", "... за 7 мс" -> "... за T".
inline std::string MaskTimes(const std::string &text) {
    static const std::regex time(R"((in|за) [0-9]+([.,][0-9]+)? (m?s|м?с))");
    return std::regex_replace(text, time, "$1 T");
}
