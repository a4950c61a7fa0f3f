// The tool's texts: every entry in both languages with the same values, the
// word forms that agree with a number, the help naming every option, and the
// language chosen from the environment on Linux and on Windows.
#include "text/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t CountOf(const std::string &text, const std::string &what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Works on bytes: the cast matters where char is signed, since 0xD0 would otherwise be negative
// and never match. UTF-8 continuation bytes are 0x80-0xBF, so they cannot be taken for a lead
// byte.
bool HasCyrillic(const std::string &text) {
    // Cyrillic letters are U+0400-U+04FF: lead bytes D0-D3 in UTF-8.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3)
            return true;
    return false;
}

TEST(MessagesTest, EveryEntryHasBothTextsWithTheSameValues) {
    for (const MessageTexts &m : MESSAGES) {
        SCOPED_TRACE(m.english);
        // ASSERT rather than EXPECT: the calls below read both texts, and a null one must end the
        // test here.
        ASSERT_TRUE(m.english && m.russian);
        EXPECT_NE(std::string(), m.english);
        EXPECT_EQ(MessageValues(m.english), MessageValues(m.russian)) << m.russian;
        EXPECT_FALSE(HasCyrillic(m.english));
        // Russian unless the text is only names and values ("{1} s" is "{1} с").
        const std::vector<int> values = MessageValues(m.russian);
        // Only lower-case Latin letters are looked for in the result, so a text of capitals,
        // digits and signs passes without any Cyrillic.
        const std::string bare = ComposeMessage(m.russian, {}, Language::Russian);
        EXPECT_TRUE(HasCyrillic(m.russian) ||
                    bare.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
            << m.russian;
        // Values are numbered from 1 without a gap.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(static_cast<int>(i + 1), values[i]);
        // Word forms: English one|other, Russian one|few|many.
        for (const size_t forms : MessageFormCounts(m.english))
            EXPECT_EQ(2u, forms);
        for (const size_t forms : MessageFormCounts(m.russian))
            EXPECT_EQ(3u, forms) << m.russian;
    }
}

// Russian picks the form by the last digits: one for 1 and 21, few for 3, 22 and 104, many for 0,
// 11, 12, 111 and 2048. The forms of байт are alike for one and many, so a wrong choice between
// those two shows only in the ячейка rows.
TEST(MessagesTest, ValuesGoInAnyOrderAndWordsAgreeWithTheirNumber) {
    struct Case {
        const char *pattern;
        // Values are given as text, so the form has to be chosen from the digits in the string.
        // The last row has braces that are not placeholders, which must come out unchanged.
        std::vector<std::string> values;
        Language language;
        std::string expected;
    } cases[] = {
        {"{2} from {1}", {"a", "b"}, Language::English, "b from a"},
        {"{1} {1:byte|bytes}", {"1"}, Language::English, "1 byte"},
        {"{1} {1:byte|bytes}", {"0"}, Language::English, "0 bytes"},
        {"{1} {1:байт|байта|байт}", {"1"}, Language::Russian, "1 байт"},
        {"{1} {1:байт|байта|байт}", {"21"}, Language::Russian, "21 байт"},
        {"{1} {1:байт|байта|байт}", {"3"}, Language::Russian, "3 байта"},
        {"{1} {1:байт|байта|байт}", {"2048"}, Language::Russian, "2048 байт"},
        {"{1} {1:байт|байта|байт}", {"11"}, Language::Russian, "11 байт"},
        {"{1} {1:байт|байта|байт}", {"12"}, Language::Russian, "12 байт"},
        {"{1} {1:байт|байта|байт}", {"104"}, Language::Russian, "104 байта"},
        {"{1} {1:байт|байта|байт}", {"111"}, Language::Russian, "111 байт"},
        {"{1} {1:байт|байта|байт}", {"0"}, Language::Russian, "0 байт"},
        // Three different words: the one-form only for 1, 21, … but not 11, 111.
        {"{1} {1:ячейка|ячейки|ячеек}", {"1"}, Language::Russian, "1 ячейка"},
        {"{1} {1:ячейка|ячейки|ячеек}", {"11"}, Language::Russian, "11 ячеек"},
        {"{1} {1:ячейка|ячейки|ячеек}", {"111"}, Language::Russian, "111 ячеек"},
        {"{1} {1:ячейка|ячейки|ячеек}", {"12"}, Language::Russian, "12 ячеек"},
        {"{1} {1:ячейка|ячейки|ячеек}", {"21"}, Language::Russian, "21 ячейка"},
        {"{1} {1:ячейка|ячейки|ячеек}", {"22"}, Language::Russian, "22 ячейки"},
        {"a {b} {1x} {", {"v"}, Language::English, "a {b} {1x} {"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, ComposeMessage(c.pattern, c.values, c.language)) << c.pattern;
}

TEST(MessagesTest, TheHelpNamesEveryOptionAndCommandInBothLanguages) {
    // The table is indexed by the enum value, so the order of MESSAGES has to follow that of Msg.
    const MessageTexts &help = MESSAGES[static_cast<size_t>(Msg::Help)];
    // Command names carry the line break and two spaces before them, so "lock" is not satisfied by
    // "unlock". Option names have no such anchor: "--chip" is also counted inside "--chip-offset".
    for (const char *name : {"-p, --port",
                             "--chip-offset",
                             "--file-offset",
                             "--length",
                             "-d, --delay",
                             "--poll",
                             "--skip-same",
                             "--chip",
                             "--no-poll",
                             "-f, --format",
                             "-q, --quiet",
                             "-h, --help",
                             "--version",
                             "\n  read ",
                             "\n  write ",
                             "\n  verify ",
                             "\n  blank ",
                             "\n  erase ",
                             "\n  checksum [",
                             "\n  chips ",
                             "\n  unlock ",
                             "\n  lock ",
                             "\n  test-board ",
                             "raw, ihex",
                             "srec",
                             "/dev/parportN",
                             "0xHHHH",
                             "x2816sim-chip.bin",
                             ".s19 .s28 .s37 .srec",
                             "{1}"}) {
        // One hit in English is enough here, and the equal count below then requires the same of
        // Russian. Comparing counts also catches a second mention left out of one language.
        EXPECT_LT(0u, CountOf(help.english, name)) << name;
        EXPECT_EQ(CountOf(help.english, name), CountOf(help.russian, name)) << name;
    }
}

// The forms {N:one|few|many} of every Russian entry, each one of these
// triples: a mistyped or a wrong form (a genitive where the nominative
// belongs, "байтов") fails here at once. A new triple, read with 1, 3 and 21,
// joins the list.
TEST(MessagesTest, EveryRussianWordFormIsAKnownTriple) {
    const std::set<std::string> triples{
        // nouns: nominative (3 байта), genitive after "из N" or "не короче N" (байта|байт|байт)
        "байт|байта|байт",
        "байта|байт|байт",
        "ячейка|ячейки|ячеек",
        "неисправность|неисправности|неисправностей",
        "шаг|шага|шагов",
        "символа|символов|символов",
        "платы|плат|плат",
        "страница|страницы|страниц",
        "страницы|страниц|страниц",
        "задержки|задержек|задержек",
        "попытки|попыток|попыток",
        // verbs and participles that agree with the number: 21 байт прочитан, 3 байта прочитано
        "прочитан|прочитано|прочитано",
        "записан и проверен|записано и проверено|записано и проверено",
        "стёрт и проверен|стёрто и проверено|стёрто и проверено",
        "нужен|нужно|нужно",
        "выходит|выходят|выходят",
        "не совпадает|не совпадают|не совпадают",
        "не равен|не равны|не равны",
        "не успел|не успели|не успели",
        "не успела|не успели|не успели",
        "успел|успели|успели",
        "совпадал|совпадали|совпадали",
        "был|были|были",
        "прошла|прошли|прошли",
        "дописана|дописаны|дописано",
    };
    for (const MessageTexts &m : MESSAGES) {
        const std::string text = m.russian;
        for (size_t open = text.find('{'); open != std::string::npos;
             open = text.find('{', open + 1)) {
            // In "{1:a|b|c}" with open at 0, colon is 2 and close 8, so the forms are the 5
            // characters from 3. For "{1}" the colon is missing or lies past the closing brace,
            // and the entry is skipped.
            const size_t colon = text.find(':', open), close = text.find('}', open);
            if (colon == std::string::npos || close == std::string::npos || colon > close ||
                text.find_first_not_of("0123456789", open + 1) != colon)
                continue; // a value, not a form
            const std::string forms = text.substr(colon + 1, close - colon - 1);
            EXPECT_EQ(1u, triples.count(forms)) << forms << " in " << m.russian;
        }
    }
}

// Words the terms rule out, and English slips.
TEST(MessagesTest, NoEntryUsesAWordTheTermsRuleOut) {
    for (const MessageTexts &m : MESSAGES) {
        // The search is by exact bytes and minds case: "Писать" is ruled out, "писать" is not. The
        // last two entries match a letter м or ч set directly against a placeholder, with no
        // space.
        for (const char *word : {"байтов", "Писать", "Читать", "КиБ", "ГиБ", "м{", "ч{"})
            EXPECT_EQ(std::string::npos, std::string(m.russian).find(word)) << m.russian;
        const std::string english = m.english;
        EXPECT_EQ(std::string::npos, english.find("1 bytes")) << english;
        // A " us" must run on into a longer word: " use" passes, while "5 us" at the end of the
        // text or "5 us," fails.
        for (size_t at = english.find(" us"); at != std::string::npos;
             at = english.find(" us", at + 1))
            EXPECT_FALSE(at + 3 == english.size() || !std::isalpha(english[at + 3])) << english;
    }
}

// The review's cases, word for word, at 1 and 21: "нужен 1 байт", "не короче 21 байта".
TEST(MessagesTest, FileTooShortAgreesAtOneAndTwentyOne) {
    // The language chosen stays in force for later calls, so the Russian texts are composed first
    // and English is set again before the comparisons.
    UseLanguage(Language::Russian);
    // The arguments are the file name, the bytes in the file, the bytes in the block, the offset
    // as text, and the least file size.
    const std::string one = Say(Msg::FileTooShort, "a.bin", 0u, 1u, "0x0", 1u);
    const std::string twentyOne = Say(Msg::FileTooShort, "a.bin", 1u, 21u, "0x0", 21u);
    // An offset of 1 and a block of 3 bytes need a file of 4, so 3 bytes are too few although they
    // equal the block length.
    const std::string three = Say(Msg::FileTooShort, "a.bin", 3u, 3u, "0x1", 4u);
    UseLanguage(Language::English);
    EXPECT_EQ("в a.bin 0 байт, а блоку со смещения 0x0 нужен 1 байт: файл должен быть не короче "
              "1 байта (или укажите --length)",
              one);
    EXPECT_EQ("в a.bin 1 байт, а блоку со смещения 0x0 нужен 21 байт: файл должен быть не "
              "короче 21 байта (или укажите --length)",
              twentyOne);
    // The same noun stands in two cases here: 3 байта after a plain count, but 4 байт after "не
    // короче", where few and many share a form.
    EXPECT_EQ("в a.bin 3 байта, а блоку со смещения 0x1 нужно 3 байта: файл должен быть не "
              "короче 4 байт (или укажите --length)",
              three);
    EXPECT_EQ("a.bin is 1 byte; the block needs 21 bytes from offset 0x0, a file of at least 21 "
              "bytes (or give --length)",
              Say(Msg::FileTooShort, "a.bin", 1u, 21u, "0x0", 21u));
}

TEST(MessagesTest, LanguageFromTheEnvironment) {
    // A row gives one environment and the answer expected from each function. The answers differ
    // only where LANGUAGE or LC_MESSAGES is set: with LC_MESSAGES ru_RU and LANG en_US, POSIX
    // gives Russian and Windows English.
    struct Row {
        LocaleVariables v; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        Language posix;
        Language windows; // with an English UI language
    } rows[] = {
        {{"", "", "", ""}, Language::English, Language::English},
        {{"", "", "", "ru_RU.UTF-8"}, Language::Russian, Language::Russian},
        {{"", "", "", "ru"}, Language::Russian, Language::Russian},
        {{"", "", "", "C"}, Language::English, Language::English},
        {{"", "", "", "POSIX"}, Language::English, Language::English},
        {{"", "", "", "C.UTF-8"}, Language::English, Language::English},
        {{"", "", "", "en_GB.UTF-8"}, Language::English, Language::English},
        {{"", "", "", "de_DE.UTF-8"}, Language::English, Language::English},
        // LC_ALL over LC_MESSAGES over LANG
        {{"", "C", "", "ru_RU.UTF-8"}, Language::English, Language::English},
        {{"", "ru_RU.UTF-8", "", "en_US.UTF-8"}, Language::Russian, Language::Russian},
        {{"", "", "ru_RU.UTF-8", "en_US.UTF-8"}, Language::Russian, Language::English},
        {{"", "", "C", "ru_RU.UTF-8"}, Language::English, Language::Russian},
        // LANGUAGE first, but not in the C locale; a language without texts is passed over
        {{"ru", "", "", "en_US.UTF-8"}, Language::Russian, Language::English},
        {{"en:ru", "", "", "ru_RU.UTF-8"}, Language::English, Language::Russian},
        {{"de:ru_RU", "", "", "en_US.UTF-8"}, Language::Russian, Language::English},
        {{"de", "", "", "ru_RU.UTF-8"}, Language::Russian, Language::Russian},
        {{"ru", "", "", "C"}, Language::English, Language::English},
        {{"ru", "", "", ""}, Language::English, Language::English},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("LANGUAGE=" + r.v.language + " LC_ALL=" + r.v.lcAll +
                     " LC_MESSAGES=" + r.v.lcMessages + " LANG=" + r.v.lang);
        // LANGUAGE is a list read from the left: in "de:ru_RU" German has no texts, so Russian is
        // taken, and with "de" alone LANG decides. It counts for nothing when the locale is C or
        // no locale variable is set.
        EXPECT_EQ(r.posix, PosixLanguage(r.v));
        // The UI language is fixed to English here, so a Russian answer can only come from the
        // variables.
        EXPECT_EQ(r.windows, WindowsLanguage(r.v, 0x0409));
    }
}

TEST(MessagesTest, WindowsTakesTheUiLanguageWhenNoVariableIsSet) {
    // Ukrainian is written in Cyrillic too, yet it must fall to English, not Russian.
    constexpr uint16_t RUSSIAN = 0x0419, UKRAINIAN = 0x0422, ENGLISH_US = 0x0409;
    EXPECT_EQ(Language::Russian, WindowsLanguage({}, RUSSIAN));
    EXPECT_EQ(Language::English, WindowsLanguage({}, UKRAINIAN));
    EXPECT_EQ(Language::English, WindowsLanguage({}, ENGLISH_US));
    // LANGUAGE and LC_MESSAGES are not Windows' ways
    EXPECT_EQ(Language::English, WindowsLanguage({"ru", "", "ru_RU", ""}, ENGLISH_US));
    // A set variable decides even when it names the C locale: English here despite a Russian UI,
    // and Russian below despite an English one.
    EXPECT_EQ(Language::English, WindowsLanguage({"", "", "", "C"}, RUSSIAN));
    EXPECT_EQ(Language::Russian, WindowsLanguage({"", "ru_RU.UTF-8", "", ""}, ENGLISH_US));
}

TEST(MessagesTest, SayUsesTheLanguageChosen) {
    UseLanguage(Language::Russian);
    // The noun follows the total, 3, in the genitive: байт, where a plain count of 3 would give
    // байта.
    EXPECT_EQ("прочитано 1 из 3 байт", Say(Msg::BytesRead, 1u, 3u));
    EXPECT_EQ("20,6", DecimalText(20.6, 1));
    // Switching back checks that the choice can change between calls, for Say and DecimalText
    // alike, and leaves English in force for what runs next in this process.
    UseLanguage(Language::English);
    EXPECT_EQ("1 of 3 bytes read", Say(Msg::BytesRead, 1u, 3u));
    EXPECT_EQ("20.6", DecimalText(20.6, 1));
}

} // namespace
