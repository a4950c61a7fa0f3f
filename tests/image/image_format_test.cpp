// The codec a file goes through, by name or by the extension of its path.
#include "image/image_format.h"

#include "text/message_table.h"

#include <gtest/gtest.h>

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

// The help and the --format error list the formats in words, their lines
// wrapped by hand: a new row needs its name there, and the help its
// extensions, in both languages.
TEST(ImageFormatTest, TheTextsNameEveryRow) {
    for (const ImageCodec &codec : IMAGE_FORMATS) {
        for (const Msg id : {Msg::Help, Msg::UnknownFormat}) {
            const MessageTexts &texts = MESSAGES[static_cast<size_t>(id)];
            for (const std::string text : {texts.english, texts.russian}) {
                SCOPED_TRACE(text.substr(0, 40));
                EXPECT_NE(std::string::npos, text.find(codec.name)) << codec.name;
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

} // namespace
