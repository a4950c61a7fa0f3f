// The resource script as windres compiles it: exactly the icon and the dialog,
// the dialog in the plain DIALOG form with every style bit as written (windres
// adds bits of its own where a line does not forbid them).
#include "ui/resource.h"

// The platform's own ids, from <windows.h> in the resource script.
#define IDOK 1
#define IDCANCEL 2

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint16_t RT_ICON_TYPE = 3;
constexpr uint16_t RT_DIALOG_TYPE = 5;
constexpr uint16_t RT_GROUP_ICON_TYPE = 14;

std::vector<uint8_t> ReadBytes(const char *path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Little-endian reader over one block of bytes; at() throws on a short block,
// which fails the test instead of reading past the end.
struct Reader {
    const std::vector<uint8_t> &bytes;
    size_t at = 0;

    uint8_t U8() { return bytes.at(at++); }
    uint16_t U16() {
        const uint16_t v = static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
        at += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    std::u16string String() {
        std::u16string s;
        for (uint16_t c = U16(); c != 0; c = U16()) {
            s += static_cast<char16_t>(c);
        }
        return s;
    }
    // A name or an ordinal (0xFFFF then the number); an ordinal comes back as "#N".
    std::u16string NameOrOrdinal() {
        if (bytes.at(at) == 0xFF && bytes.at(at + 1) == 0xFF) {
            at += 2;
            const std::string n = "#" + std::to_string(U16());
            return std::u16string(n.begin(), n.end());
        }
        return String();
    }
    void Align4() { at = (at + 3) & ~size_t{3}; }
};

// The .res file's resources by (type, id); all of ours have numeric types and ids.
std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> ReadRes(const char *path) {
    const std::vector<uint8_t> file = ReadBytes(path);
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> resources;
    Reader r{file};
    while (r.at < file.size()) {
        const size_t start = r.at;
        const uint32_t dataSize = r.U32();
        const uint32_t headerSize = r.U32();
        EXPECT_EQ(0xFFFF, r.U16()) << "named resource type";
        const uint16_t type = r.U16();
        EXPECT_EQ(0xFFFF, r.U16()) << "named resource";
        const uint16_t id = r.U16();
        r.at = start + headerSize;
        if (dataSize != 0 || type != 0) { // the file opens with an empty entry
            resources[{type, id}].assign(file.begin() + r.at, file.begin() + r.at + dataSize);
        }
        r.at += dataSize;
        r.Align4();
    }
    return resources;
}

struct Control {
    uint16_t id;
    const char16_t *cls;
    const char16_t *text;
    uint32_t style, exStyle;
    int16_t x, y, cx, cy;
};

// Tab order is template order.
const Control CONTROLS[] = {
    {IDC_PATH, u"Edit", u"", 0x50010080, 0x200, 8, 9, 195, 13},
    {IDCANCEL, u"Button", u"Выход", 0x50010000, 0, 208, 90, 53, 13},
    {IDOK, u"Button", u"Файл", 0x50010001, 0, 208, 9, 53, 13},
    {IDC_WRITE, u"Button", u"Писать", 0x50010000, 0, 208, 42, 53, 13},
    {IDC_READ, u"Button", u"Читать", 0x50010000, 0, 208, 26, 53, 13},
    {IDC_EXTRA, u"Button", u"Дополнительные параметры", 0x50010003, 0, 8, 42, 122, 12},
    {IDC_COMPARE, u"Button", u"Сравнить", 0x50010000, 0, 208, 58, 53, 13},
    {IDC_FILE_OFFSET, u"Edit", u"0", 0x4001008A, 0x200, 8, 58, 37, 12},
    {IDC_FILE_OFFSET_LABEL, u"Static", u"h - Смещение в файле", 0x40000000, 0, 47, 60, 81, 10},
    {IDC_CHIP_OFFSET, u"Edit", u"0", 0x4001008A, 0x200, 8, 74, 37, 12},
    {IDC_CHIP_OFFSET_LABEL, u"Static", u"h - Смещение в ПЗУ", 0x40000000, 0, 47, 76, 81, 10},
    {IDC_LENGTH, u"Edit", u"0", 0x4001008A, 0x200, 8, 90, 37, 12},
    {IDC_LENGTH_LABEL, u"Static", u"h - Длина блока", 0x40000000, 0, 47, 92, 81, 10},
    {IDC_DELAY, u"Edit", u"10", 0x50012082, 0x200, 8, 26, 21, 12},
    {IDC_DELAY_LABEL, u"Static", u"мс", 0x50000000, 0, 31, 28, 14, 10},
};

// windres writes every class name of a CONTROL line in capitals; Windows looks
// class names up without regard to case.
std::u16string Upper(std::u16string s) {
    for (char16_t &c : s) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return s;
}

std::string Utf8(const std::u16string &s) {
    std::string out;
    for (const char16_t c : s) { // the texts here are all in the BMP
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class ResourceScript : public ::testing::Test {
  protected:
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> res = ReadRes(MAIN_DIALOG_RES);

    const std::vector<uint8_t> &Resource(uint16_t type, uint16_t id) { return res[{type, id}]; }
};

TEST_F(ResourceScript, HoldsOnlyTheIconAndTheDialog) {
    std::vector<std::pair<uint16_t, uint16_t>> keys;
    for (const auto &entry : res) {
        keys.push_back(entry.first);
    }
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {RT_ICON_TYPE, 1}, {RT_DIALOG_TYPE, IDD_MAIN}, {RT_GROUP_ICON_TYPE, IDI_MAIN}};
    EXPECT_EQ(expected, keys);
}

TEST_F(ResourceScript, IconGroupIsTheOne32x32FourBitImage) {
    Reader group{Resource(RT_GROUP_ICON_TYPE, IDI_MAIN)};
    EXPECT_EQ(0, group.U16());
    EXPECT_EQ(1, group.U16()); // icons, not cursors
    ASSERT_EQ(1, group.U16());
    EXPECT_EQ(32, group.U8()); // width
    EXPECT_EQ(32, group.U8()); // height
    EXPECT_EQ(16, group.U8()); // colours
    EXPECT_EQ(0, group.U8());  // reserved
    EXPECT_EQ(1, group.U16()); // planes
    EXPECT_EQ(4, group.U16()); // bits a pixel
    const uint32_t bytes = group.U32();
    EXPECT_EQ(1, group.U16()); // the image's RT_ICON id
    EXPECT_EQ(group.bytes.size(), group.at);

    // The image is the committed file's, byte for byte.
    const std::vector<uint8_t> ico = ReadBytes(ICON_FILE_PATH);
    ASSERT_GT(ico.size(), 22u);
    const std::vector<uint8_t> image(ico.begin() + 22, ico.end());
    EXPECT_EQ(image.size(), bytes);
    EXPECT_TRUE(image == Resource(RT_ICON_TYPE, 1));
}

TEST_F(ResourceScript, DialogIsThePlainTemplateAsWritten) {
    const std::vector<uint8_t> &dialog = Resource(RT_DIALOG_TYPE, IDD_MAIN);
    Reader r{dialog};
    ASSERT_GE(dialog.size(), 4u);
    ASSERT_FALSE(dialog[0] == 1 && dialog[1] == 0 && dialog[2] == 0xFF && dialog[3] == 0xFF)
        << "compiled as DIALOGEX";
    EXPECT_EQ(0x10C80840u, r.U32()); // caption, system menu, centred, font; no WS_POPUP
    EXPECT_EQ(0u, r.U32());
    ASSERT_EQ(std::size(CONTROLS), r.U16());
    EXPECT_EQ(0, r.S16());
    EXPECT_EQ(0, r.S16());
    EXPECT_EQ(271, r.S16());
    EXPECT_EQ(110, r.S16());
    EXPECT_EQ(u"", r.NameOrOrdinal()) << "menu";
    EXPECT_EQ(u"", r.NameOrOrdinal()) << "class";
    EXPECT_EQ(Utf8(u"Программатор EEPROM x2816 "), Utf8(r.String()));
    EXPECT_EQ(8, r.U16());
    EXPECT_EQ(u"MS Sans Serif", r.String());

    for (const Control &c : CONTROLS) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        r.Align4();
        EXPECT_EQ(c.style, r.U32());
        EXPECT_EQ(c.exStyle, r.U32());
        EXPECT_EQ(c.x, r.S16());
        EXPECT_EQ(c.y, r.S16());
        EXPECT_EQ(c.cx, r.S16());
        EXPECT_EQ(c.cy, r.S16());
        EXPECT_EQ(c.id, r.U16());
        EXPECT_EQ(Upper(c.cls), r.NameOrOrdinal());
        EXPECT_EQ(Utf8(c.text), Utf8(r.NameOrOrdinal()));
        EXPECT_EQ(0, r.U16()) << "creation data";
    }
    EXPECT_EQ(dialog.size(), r.at);
}

} // namespace
