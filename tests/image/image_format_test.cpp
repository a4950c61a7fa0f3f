// The codec a file goes through, by name or by the extension of its path, and
// the records a file taken as raw turns out to hold.
#include "image/image_format.h"

#include "text/message_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ImageFormatTest, NamesAreExactlyRawIhexSrec) {
    EXPECT_EQ(ImageFormat::Raw, ParseImageFormat("raw"));
    EXPECT_EQ(ImageFormat::IntelHex, ParseImageFormat("ihex"));
    EXPECT_EQ(ImageFormat::SRecord, ParseImageFormat("srec"));
    for (const char *name : {"", "RAW", "Ihex", "hex", "s19", "srec ", "bin", "intel"})
        EXPECT_FALSE(ParseImageFormat(name).has_value()) << "'" << name << "'";
}

TEST(ImageFormatTest, ExtensionDecidesInAnyCaseAndRawIsTheRest) {
    const struct {
        const char *path;
        ImageFormat format;
    } cases[] = {
        {"image.hex", ImageFormat::IntelHex},
        {"IMAGE.HEX", ImageFormat::IntelHex},
        {"a.ihx", ImageFormat::IntelHex},
        {"dir/a.IHex", ImageFormat::IntelHex},
        {"a.s19", ImageFormat::SRecord},
        {"a.S28", ImageFormat::SRecord},
        {"a.s37", ImageFormat::SRecord},
        {"C:\\chips\\a.SREC", ImageFormat::SRecord},
        {"a.mot", ImageFormat::SRecord},
        {"a.bin", ImageFormat::Raw},
        {"a", ImageFormat::Raw},
        {"hex", ImageFormat::Raw},       // a name, not an extension
        {"a.hex.bin", ImageFormat::Raw}, // only the last extension counts
        {"a.bin.hex", ImageFormat::IntelHex},
        {"dir.hex/image", ImageFormat::Raw}, // a dot in a folder name
        {"dir.s19\\image", ImageFormat::Raw},
        {"a.hex ", ImageFormat::Raw},
        {"a.", ImageFormat::Raw},
        {"", ImageFormat::Raw},
        {"a.s1", ImageFormat::Raw},
        {".hex", ImageFormat::IntelHex},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.format, ImageFormatFromPath(c.path)) << "'" << c.path << "'";
}

// The texts list the formats in words, their lines wrapped by hand: a text
// that names one record format names every one (the --format error and the
// help every format, the help every extension too), in both languages.
TEST(ImageFormatTest, TheTextsNameEveryRow) {
    auto names = [](const std::string &text, std::string_view name) {
        return text.find(std::string(" ") + std::string(name)) != std::string::npos;
    };
    for (size_t i = 0; i < static_cast<size_t>(Msg::Count_); ++i) {
        const Msg id = static_cast<Msg>(i);
        const MessageTexts &texts = MESSAGES[i];
        for (const std::string text : {texts.english, texts.russian}) {
            const bool listsFormats = id == Msg::Help || id == Msg::UnknownFormat;
            // A row's own refusal of its records taken as raw names its format alone.
            const bool rowsOwn = id == Msg::RawHoldsIntelHex || id == Msg::RawHoldsSRecords;
            if (rowsOwn || (!listsFormats && !names(text, CodecOf(ImageFormat::IntelHex).name) &&
                            !names(text, CodecOf(ImageFormat::SRecord).name)))
                continue;
            SCOPED_TRACE(text.substr(0, 60));
            for (const ImageCodec &codec : IMAGE_FORMATS) {
                if (codec.format != ImageFormat::Raw || listsFormats) {
                    EXPECT_TRUE(names(text, codec.name)) << codec.name;
                }
                if (id != Msg::Help)
                    continue;
                for (const std::string_view extension : codec.extensions) {
                    if (!extension.empty()) {
                        EXPECT_NE(std::string::npos, text.find("." + std::string(extension)))
                            << extension;
                    }
                }
            }
        }
    }
}

TEST(ImageFormatTest, TheStartOfARawFileTellsRecordsFromChipBytes) {
    const std::optional<ImageFormat> none, hex = ImageFormat::IntelHex, srec = ImageFormat::SRecord;
    const std::string line = ":10000000000102030405060708090A0B0C0D0E0F78";
    const struct {
        const char *name;
        std::string start;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"Intel HEX, CRLF", line + "\r\n:00000001FF\r\n", hex},
        {"cut inside a line", line + "\n" + line.substr(0, 20), hex},
        {"cut after the colon", line + "\n:", hex},
        {"byte-order mark, blank lines, ^Z", "\xEF\xBB\xBF\n" + line + "\n\n\x1A\x01\x02", hex},
        {"S-records", "S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\n", srec},
        {"both kinds", line + "\nS9030000FC\n", none},
        {"a line of other text", line + "\n; comment\n", none},
        {"a colon without hex", ":xyz\n", none},
        {"a control byte", line + "\n\x07" + line + "\n", none},
        {"chip bytes", std::string("\x3A\x10\x00\xFF\x53\x31", 6), none},
        {"erased chip", std::string(64, '\xFF'), none},
        {"empty", "", none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.format, RecordFormatOfText(c.start)) << c.name;
}

} // namespace
