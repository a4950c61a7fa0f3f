// The committed icon is what its pixel source makes, it is the one 32 x 32
// 16-colour opaque image the resource script expects, and the generator puts
// pixels and colours where a .ico reader looks for them.
#include "tools/icon/icon_maker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps line ends and icon bytes as they are on disk. A file that cannot be opened
// fails the test but does not end it: the result is then an empty string, which the callers' own
// assertions have to stop.
std::string ReadFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const char *path) {
    const std::string s = ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Little-endian, low byte first: 0x28 0x00 reads as 40. The at() calls throw if the offset runs
// past the end.
uint32_t U16(const std::vector<uint8_t> &b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8;
}
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Offsets in a one-image .ico.
constexpr size_t ENTRY = 6;
// The 6-byte ICONDIR and one 16-byte ICONDIRENTRY come before the image.
constexpr size_t HEADER = 22;
// The BITMAPINFOHEADER is 40 bytes, so the palette starts at 62.
constexpr size_t PALETTE = HEADER + 40;
// 16 colours of 4 bytes each: the pixels start at 126.
constexpr size_t XOR_BITMAP = PALETTE + 16 * 4;
// 32 pixels at 4 bits make 16 bytes a row, so the mask starts at 126 + 512 = 638.
constexpr size_t AND_MASK = XOR_BITMAP + 32 * 16;
// The mask has 1 bit a pixel, 4 bytes a row, which brings the file to 638 + 128 = 766 bytes.
constexpr size_t FILE_SIZE = AND_MASK + 32 * 4;

TEST(ChipIcon, CommittedFileIsWhatThePixelSourceMakes) {
    // The source is read and converted anew on each run, so a change to the pixels without a new
    // icon file fails here.
    const auto made = IconFromSource(ReadFile(ICON_SOURCE_PATH));
    ASSERT_TRUE(made) << made.Error();
    EXPECT_TRUE(*made == ReadBytes(ICON_FILE_PATH))
        << "chip_icon.ico is stale: cmake --build build/host --target regenerate_icon";
}

TEST(ChipIcon, CommittedFileIsOneOpaque32x32SixteenColourImage) {
    const std::vector<uint8_t> ico = ReadBytes(ICON_FILE_PATH);
    // Must stay fatal: the checks below index the vector without bounds checks.
    ASSERT_EQ(FILE_SIZE, ico.size());
    // ICONDIR: reserved, type icon, one image.
    EXPECT_EQ(0u, U16(ico, 0));
    EXPECT_EQ(1u, U16(ico, 2));
    EXPECT_EQ(1u, U16(ico, 4));
    // ICONDIRENTRY: what windres copies into the group icon.
    EXPECT_EQ(32, ico[ENTRY + 0]);
    EXPECT_EQ(32, ico[ENTRY + 1]);
    EXPECT_EQ(16, ico[ENTRY + 2]);
    EXPECT_EQ(0, ico[ENTRY + 3]);
    EXPECT_EQ(1u, U16(ico, ENTRY + 4));
    EXPECT_EQ(4u, U16(ico, ENTRY + 6));
    // The image size counts everything after the directory: header, palette, pixels and mask, 766
    // - 22 = 744 bytes.
    EXPECT_EQ(FILE_SIZE - HEADER, U32(ico, ENTRY + 8));
    EXPECT_EQ(HEADER, U32(ico, ENTRY + 12));
    // BITMAPINFOHEADER: height counts image and mask; uncompressed; colours used
    // 0 means the full 16 of 4 bpp.
    EXPECT_EQ(40u, U32(ico, HEADER));
    EXPECT_EQ(32u, U32(ico, HEADER + 4));
    EXPECT_EQ(64u, U32(ico, HEADER + 8));
    EXPECT_EQ(1u, U16(ico, HEADER + 12));
    EXPECT_EQ(4u, U16(ico, HEADER + 14));
    EXPECT_EQ(0u, U32(ico, HEADER + 16));
    EXPECT_EQ(0u, U32(ico, HEADER + 32));
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(0, ico[PALETTE + 4 * i + 3]) << "RGBQUAD reserved byte, colour " << i;
    }
    for (size_t i = AND_MASK; i < ico.size(); ++i) {
        ASSERT_EQ(0, ico[i]) << "AND mask byte " << i - AND_MASK << " makes pixels transparent";
    }
}

// Reads the picture back from the committed file the way Windows does.
Rgb PixelOfIco(const std::vector<uint8_t> &ico, int x, int y) {
    // Rows are stored bottom first, two pixels to a byte. Pixel (3, 0) is in byte 31 * 16 + 1 =
    // 497 of the bitmap, and as x is odd it is the low nibble.
    const uint8_t pair = ico.at(XOR_BITMAP + (31 - y) * 16 + x / 2);
    const size_t colour = PALETTE + 4 * (x % 2 == 0 ? pair >> 4 : pair & 0x0F);
    // A palette entry is stored blue, green, red, so the indexes run backwards.
    return Rgb{ico[colour + 2], ico[colour + 1], ico[colour]};
}

// Ranges rather than exact colours, so a small change of shade in the palette does not break the
// picture test.
bool IsPinYellow(Rgb c) {
    return c.r > 200 && c.g > 170 && c.b < 120;
}
// Blue must lead both other channels by more than 40. For example, 16226e is 22, 34, 110 and
// passes.
bool IsDarkBlue(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 40 && c.r < 80;
}

TEST(ChipIcon, PictureShowsSevenPinsEachSideOnDarkBlue) {
    const std::vector<uint8_t> ico = ReadBytes(ICON_FILE_PATH);
    ASSERT_EQ(FILE_SIZE, ico.size());
    // The two columns mirror each other, 3 + 28 = 31, one on each side of the picture.
    for (const int column : {3, 28}) {
        int pins = 0;
        bool inPin = false;
        for (int y = 0; y < 32; ++y) {
            const bool yellow = IsPinYellow(PixelOfIco(ico, column, y));
            // Counts where yellow begins, not yellow pixels, so a pin several rows high counts
            // once. Two pins that touched would count as one.
            pins += yellow && !inPin;
            inPin = yellow;
        }
        EXPECT_EQ(7, pins) << "column " << column;
    }
    // The corners, and the notch in the body's top edge.
    const std::pair<int, int> ground[] = {{0, 0}, {31, 0}, {0, 31}, {31, 31}, {15, 1}};
    for (const auto &[x, y] : ground) {
        EXPECT_TRUE(IsDarkBlue(PixelOfIco(ico, x, y))) << x << "," << y;
    }
}

std::string Source(const std::string &palette, const std::vector<std::string> &rows) {
    std::string s = "# test picture\npalette\n" + palette + "pixels\n";
    for (const std::string &row : rows) {
        s += row + "\n";
    }
    return s;
}

std::vector<std::string> Rows(char fill, int count = 32) {
    return std::vector<std::string>(count, std::string(32, fill));
}

TEST(IconMaker, PixelsGoBottomRowFirstLeftPixelInHighNibble) {
    std::vector<std::string> rows = Rows('.');
    rows[0][0] = 'a';
    rows[0][1] = 'b';
    rows[31][30] = 'c';
    rows[31][31] = 'z';
    // All 16 entries are used and the index is the order of appearance: '.' is 0, a to c are 1 to
    // 3, z is 15. Upper and lower case characters are separate colours, text after a colour is
    // ignored, and the hex digits may be in either case.
    const std::string palette = ". 000000\na 112233  first\nb 445566\nc 778899\n"
                                "4 000000\n5 000000\n6 000000\n7 000000\n8 000000\n9 000000\n"
                                "A 000000\nB 000000\nC 000000\nD 000000\nE 000000\nz a0B0c0\n";
    const auto ico = IconFromSource(Source(palette, rows));
    ASSERT_TRUE(ico) << ico.Error();
    ASSERT_EQ(FILE_SIZE, ico->size());
    // Characters c and z have indexes 3 and 15, so the pair is 0x3F. The bottom row is the first
    // in the bitmap.
    EXPECT_EQ(0x3F, (*ico)[XOR_BITMAP + 15]);      // bottom row, last pair
    EXPECT_EQ(0x12, (*ico)[XOR_BITMAP + 31 * 16]); // top row, first pair
    EXPECT_EQ(0x00, (*ico)[XOR_BITMAP + 31 * 16 + 1]);
    const std::vector<uint8_t> first(ico->begin() + PALETTE + 4, ico->begin() + PALETTE + 8);
    EXPECT_EQ((std::vector<uint8_t>{0x33, 0x22, 0x11, 0}), first); // blue, green, red
    // Entry 15 starts at 15 * 4 = 60.
    const std::vector<uint8_t> last(ico->begin() + PALETTE + 60, ico->begin() + PALETTE + 64);
    EXPECT_EQ((std::vector<uint8_t>{0xC0, 0xB0, 0xA0, 0}), last);
}

TEST(IconMaker, ShortPaletteLeavesTheRestBlackAndCrLfReadsAsLf) {
    std::string source = Source(". 16226e\n", Rows('.'));
    const auto lf = IconFromSource(source);
    ASSERT_TRUE(lf) << lf.Error();
    for (size_t i = PALETTE + 4; i < XOR_BITMAP; ++i) {
        EXPECT_EQ(0, (*lf)[i]) << "palette byte " << i - PALETTE;
    }
    std::string crlf;
    for (const char c : source) {
        // Each line end becomes CR LF and the text stays the same, so a source checked out with
        // Windows line ends must give an identical icon.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const auto fromCrlf = IconFromSource(crlf);
    ASSERT_TRUE(fromCrlf) << fromCrlf.Error();
    EXPECT_TRUE(*lf == *fromCrlf);
}

TEST(IconMaker, FaultsInThePixelSourceNameTheLine) {
    std::string sixteen;
    for (const char c : std::string("0123456789abcdef")) {
        sixteen += std::string(1, c) + " 000000\n";
    }
    std::vector<std::string> shortRow = Rows('.');
    shortRow[4].pop_back();
    std::vector<std::string> strayChar = Rows('.');
    strayChar[31][7] = 'q';
    const struct Case {
        const char *what;
        std::string source;
        std::string error;
    } cases[] = {
        // Lines: 1 comment, 2 "palette", then the palette, "pixels" and the rows.
        {"short row", Source(". 000000\n", shortRow), "line 9: row is 31 characters, not 32"},
        {"char not in palette", Source(". 000000\n", strayChar),
         "line 36: 'q' is not in the palette"},
        {"31 rows", Source(". 000000\n", Rows('.', 31)), "line 35: 31 pixel rows, not 32"},
        {"33 rows", Source(". 000000\n", Rows('.', 33)), "line 37: more than 32 rows"},
        {"17 colours", Source(sixteen + "g 000000\n", Rows('0')), "line 19: more than 16 colours"},
        {"colour twice", Source(". 000000\nx 111111\n. 222222\n", Rows('.')),
         "line 5: colour '.' given twice"},
        {"bad colour", Source(". 00g000\n", Rows('.')), "line 3: colour is not RRGGBB"},
        {"colour too short", Source(". 00000 ground\n", Rows('.')), "line 3: colour is not RRGGBB"},
        {"pixels before palette", "pixels\npalette\n",
         "line 1: sections must be \"palette\" then \"pixels\""},
        {"no palette section", ". 000000\n", "line 1: expected \"palette\""},
    };
    for (const Case &c : cases) {
        const auto made = IconFromSource(c.source);
        ASSERT_FALSE(made) << c.what;
        // The whole text is compared, so the line number and the wording are both part of what
        // callers can rely on.
        EXPECT_EQ(c.error, made.Error()) << c.what;
    }
}

} // namespace
