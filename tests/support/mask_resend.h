// What unlock and lock on a page part may do under load, taken out of a
// table that compares a run whole: the tool finds a stall in the sequence,
// sends it again and says so in its summary, and the cut try may have left
// bytes of the sequence in the pages of 0x555 and 0x2AA of an unprotected
// chip. Like a duration, both are the machine's doing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

// The text without the note of a resend, in either language; resent says
// whether there was one.
inline std::string MaskResend(const std::string &text, bool &resent) {
    static const std::regex note(
        R"( \((again after (a|[0-9]+) stalls?|повторно, после ([0-9]+ )?задерж[^)]+)\))");
    const std::string masked = std::regex_replace(text, note, "");
    resent = masked != text;
    return masked;
}

// The chip with the two pages that a cut sequence may write blanked out.
inline std::vector<uint8_t> MaskSequencePages(std::vector<uint8_t> chip) {
    for (size_t page : {0x280, 0x540})
        std::fill(chip.begin() + page, chip.begin() + page + 64, 0);
    return chip;
}
