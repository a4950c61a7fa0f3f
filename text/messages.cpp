/*
 * Builds messages from patterns and decides which of two languages they are in. Scan is the one
 * parser of the pattern syntax: ComposeMessage uses it to build output, MessageValues and
 * MessageFormCounts to report what a pattern contains. PosixLanguage and WindowsLanguage only
 * compute a language; it takes effect when passed to UseLanguage, which sets the value that
 * DecimalText, ErrnoWords and Say read. ComposeMessage takes its language as a parameter instead,
 * so pattern and word forms can't disagree.
 */
#include "text/messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Atomic, so a thread may read it while another sets it; English holds until UseLanguage is
// called.
std::atomic<Language> current{Language::English};

// The form for n: English one|other, Russian one|few|many.
size_t FormIndex(unsigned long long n, Language language) {
    if (language == Language::English)
        return n == 1 ? 0 : 1;
    const unsigned long long last = n % 10, lastTwo = n % 100;
    // The last digit decides, except for 11 to 14: 21 gives 0 and 22 gives 1, but 11 and 12 fall
    // through to 2.
    if (last == 1 && lastTwo != 11)
        return 0;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return 1;
    return 2;
}

std::string Form(const std::string &forms, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t bar = forms.find('|', start);
        if (bar == std::string::npos)
            break; // fewer forms than the language has: the last one stands for the rest
        start = bar + 1;
    }
    // For the last form find returns npos, and the huge count that leaves makes substr run to the
    // end: index 1 of "a|b" starts at 2 and yields "b".
    return forms.substr(start, forms.find('|', start) - start);
}

// Calls value(number, forms, isForm) for each {N} and {N:forms} in pattern,
// and text(piece) for the text around them; a brace that starts neither is text.
template <class Text, class Value> void Scan(const char *pattern, Text text, Value value) {
    const std::string p = pattern;
    size_t at = 0;
    while (at < p.size()) {
        const size_t open = p.find('{', at);
        const size_t close = open == std::string::npos ? open : p.find('}', open);
        // With no brace found this wraps to 0, which is harmless because close is then npos too
        // and is tested before p[digits] is read.
        size_t digits = open + 1;
        while (close != std::string::npos && digits < close && p[digits] >= '0' && p[digits] <= '9')
            ++digits;
        if (close == std::string::npos || digits == open + 1 ||
            (p[digits] != '}' && p[digits] != ':')) {
            // Only the text up to and including this brace is passed on, so the next one gets its
            // own chance: "{{1}" gives the text "{" and then value 1.
            text(p.substr(at, open == std::string::npos ? std::string::npos : open + 1 - at));
            if (open == std::string::npos)
                return;
            at = open + 1;
            continue;
        }
        text(p.substr(at, open - at));
        const int number = std::atoi(p.c_str() + open + 1);
        if (p[digits] == ':')
            value(number, p.substr(digits + 1, close - digits - 1), true);
        else
            value(number, std::string(), false);
        at = close + 1;
    }
}

} // namespace

void UseLanguage(Language language) {
    current = language;
}

Language CurrentLanguage() {
    return current;
}

std::string ComposeMessage(const char *pattern, const std::vector<std::string> &values,
                           Language language) {
    std::string out;
    Scan(
        pattern, [&](const std::string &text) { out += text; },
        [&](int number, const std::string &forms, bool isForm) {
            const size_t index = static_cast<size_t>(number - 1);
            // The test for number >= 1 comes first because {0} wraps index around. A number
            // without a value gives empty text, which counts as 0 when a form is chosen.
            const std::string value = number >= 1 && index < values.size() ? values[index] : "";
            if (isForm)
                out += Form(forms, FormIndex(std::strtoull(value.c_str(), nullptr, 10), language));
            else
                out += value;
        });
    return out;
}

std::vector<int> MessageValues(const char *pattern) {
    std::vector<int> numbers;
    Scan(
        pattern, [](const std::string &) {},
        [&](int number, const std::string &, bool) { numbers.push_back(number); });
    // unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::vector<size_t> MessageFormCounts(const char *pattern) {
    std::vector<size_t> counts;
    Scan(
        pattern, [](const std::string &) {},
        [&](int, const std::string &forms, bool isForm) {
            if (isForm)
                counts.push_back(static_cast<size_t>(std::count(forms.begin(), forms.end(), '|')) +
                                 1);
        });
    return counts;
}

std::string DecimalText(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (CurrentLanguage() == Language::Russian)
        std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

namespace {

Language FromLocaleName(const std::string &name) {
    // rfind with position 0 tests the prefix alone, without searching the rest of the name.
    return name.rfind("ru", 0) == 0 ? Language::Russian : Language::English;
}

bool IsCLocale(const std::string &name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

} // namespace

Language PosixLanguage(const LocaleVariables &v) {
    const std::string &locale = !v.lcAll.empty()        ? v.lcAll
                                : !v.lcMessages.empty() ? v.lcMessages
                                                        : v.lang;
    if (IsCLocale(locale))
        return Language::English;
    // LANGUAGE lists languages by preference; one without texts here is passed over.
    size_t start = 0;
    // With <= an empty list still gets one pass, with an empty entry that matches nothing. For
    // "de:ru" start goes 0, 3, and the second entry decides.
    while (start <= v.language.size()) {
        const size_t colon = std::min(v.language.find(':', start), v.language.size());
        const std::string entry = v.language.substr(start, colon - start);
        if (entry.rfind("ru", 0) == 0)
            return Language::Russian;
        if (entry.rfind("en", 0) == 0)
            return Language::English;
        start = colon + 1;
    }
    return FromLocaleName(locale);
}

Language WindowsLanguage(const LocaleVariables &v, uint16_t uiLanguage) {
    if (!v.lcAll.empty())
        return FromLocaleName(v.lcAll);
    if (!v.lang.empty())
        return FromLocaleName(v.lang);
    constexpr uint16_t LANG_RUSSIAN_PRIMARY = 0x19; // PRIMARYLANGID: the low 10 bits
    // The mask removes the sublanguage bits: 0x0419 becomes 0x19.
    return (uiLanguage & 0x3FF) == LANG_RUSSIAN_PRIMARY ? Language::Russian : Language::English;
}

namespace {

bool HasCyrillic(const std::string &text) {
    // U+0400-U+04FF in UTF-8: lead byte D0-D3.
    return std::any_of(text.begin(), text.end(), [](char c) {
        // char may be signed, and then bytes from 0x80 up would be negative and fail the range
        // test.
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xD0 && b <= 0xD3;
    });
}

} // namespace

std::string ErrnoWords(int error, const std::string &system) {
    if (error == 0)
        return Say(Msg::IoError);
    // This must precede the table, which serves only Russian when the system's text has no
    // Cyrillic.
    if (CurrentLanguage() == Language::English || HasCyrillic(system))
        return system;
    static const struct {
        int error;
        Msg words;
    } WORDS[] = {
        {ENOENT, Msg::ErrorNoEntry},
        {EACCES, Msg::ErrorAccess},
        {EPERM, Msg::ErrorPermission},
        {EEXIST, Msg::ErrorExists},
        {EISDIR, Msg::ErrorIsDirectory},
        {ENOTDIR, Msg::ErrorNotDirectory},
        {ENOSPC, Msg::ErrorNoSpace},
#ifdef EDQUOT // not in the Windows C runtime
        {EDQUOT, Msg::ErrorQuota},
#endif
        {EROFS, Msg::ErrorReadOnlyFs},
        {EBUSY, Msg::ErrorBusy},
        {ENODEV, Msg::ErrorNoDevice},
        {ENXIO, Msg::ErrorNoDeviceOrAddress},
        {EINVAL, Msg::ErrorInvalid},
        {ENAMETOOLONG, Msg::ErrorNameTooLong},
        {ELOOP, Msg::ErrorLoop},
        {EPIPE, Msg::ErrorBrokenPipe},
        {ESPIPE, Msg::ErrorIllegalSeek},
        {EFBIG, Msg::ErrorFileTooLarge},
        {ENOMEM, Msg::ErrorNoMemory},
        {ETXTBSY, Msg::ErrorTextBusy},
        {EIO, Msg::IoError},
    };
    for (const auto &w : WORDS)
        if (w.error == error)
            return Say(w.words);
    return Say(Msg::SystemErrorNumber, error);
}

std::optional<std::string> LocaleCodeset(const std::string &locale) {
    if (IsCLocale(locale))
        return std::string();
    const size_t dot = locale.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    // "ru_RU.KOI8-R@x" has its dot at 5 and @ at 12, so 6 characters are taken; without an @ the
    // count runs past the end and substr clips it.
    const std::string codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
    std::string plain; // "utf8", "UTF-8" and "utf-8" are one
    for (const char c : codeset)
        if (c != '-' && c != '_')
            plain.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    // The folded copy serves only this comparison; other names are returned in their original
    // spelling.
    return plain == "UTF8" ? std::string() : codeset;
}
