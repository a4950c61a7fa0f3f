// Every text x2816 shows, in English and Russian, from one table; the language
// is chosen once at start. Not in the table, as scripts read them: the
// checksum line, option names, record syntax and exit codes.
//
// A text names its values {1}, {2}, ... in any order. {N:one|few|many} is not
// a value but the word form that agrees with the number in value N: English
// has one|other, Russian one|few|many (1 байт, 3 байта, 5 байт).
#pragma once

#include "text/message_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

enum class Language { English, Russian };

void UseLanguage(Language language);
Language CurrentLanguage();

// The pattern with its values put in, in the given language.
std::string ComposeMessage(const char *pattern, const std::vector<std::string> &values,
                           Language language);
// The value numbers a pattern uses, word forms included, sorted, each once.
std::vector<int> MessageValues(const char *pattern);
// How many forms each {N:...} in the pattern offers, in order.
std::vector<size_t> MessageFormCounts(const char *pattern);

inline std::string MessageValue(const std::string &text) {
    return text;
}
inline std::string MessageValue(const char *text) {
    return text;
}
template <class N, class = std::enable_if_t<std::is_integral_v<N>>>
std::string MessageValue(N number) {
    return std::to_string(number);
}

// The message in the current language.
template <class... Values> std::string Say(Msg id, const Values &...values) {
    const MessageTexts &texts = MESSAGES[static_cast<size_t>(id)];
    const Language language = CurrentLanguage();
    return ComposeMessage(language == Language::Russian ? texts.russian : texts.english,
                          {MessageValue(values)...}, language);
}

// The words for the C library's error number error in the current language:
// system, the C library's own text, when it is in that language (for Russian:
// it has Cyrillic letters; an English line takes it as it is), else the
// table's words for it, else its number. 0 is an input/output error.
std::string ErrnoWords(int error, const std::string &system);

// The character set that a locale's name gives (LC_CTYPE's: "ru_RU.KOI8-R"
// gives "KOI8-R"); empty for UTF-8 and for the C locale, whose output goes as
// it is; nullopt when the name gives none and the system's locale data must say.
std::optional<std::string> LocaleCodeset(const std::string &locale);

// A number with the current language's decimal sign: "20.6", "20,6".
std::string DecimalText(double value, int decimals);

// The language from the locale variables, empty for unset, as gettext takes
// it: LC_ALL, else LC_MESSAGES, else LANG names the locale; in the C locale
// (or none) the texts stay English, otherwise LANGUAGE's list comes first.
struct LocaleVariables {
    std::string language, lcAll, lcMessages, lang;
};
Language PosixLanguage(const LocaleVariables &v);
// Windows: LC_ALL or else LANG when set (as MSYS shells have), else the
// user's UI language (a LANGID: Russian is primary language 0x19).
Language WindowsLanguage(const LocaleVariables &v, uint16_t uiLanguage);
