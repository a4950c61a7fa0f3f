// Motorola S-records from small records: address sizes, headers, counts and
// terminations; the accepted texts; each fault with its line and words; and the
// exact output.
#include "image/srecord.h"

#include "tests/image/image_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "S" + type + length byte + body + checksum: the ones' complement of the byte
// sum of length and body.
std::string Rec(char type, const std::string &body) {
    // The sum starts with the length byte, which counts the body and the checksum but not itself.
    // For body "000001" that is 3 + 1 = 4, the sum becomes 5 and the checksum FA, giving
    // "S104000001FA".
    unsigned sum = static_cast<unsigned>(body.size() / 2 + 1);
    // Writing the bound as i + 1 keeps an empty body out of the loop, where size() - 1 would wrap
    // around. Rec('0', "") then gives "S001FE", a record whose only flaw is its length.
    for (size_t i = 0; i + 1 < body.size(); i += 2)
        sum += std::stoul(body.substr(i, 2), nullptr, 16);
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(body.size() / 2 + 1));
    std::string record = std::string("S") + type + text + body;
    // The buffer can be used again because record already holds a copy of the length digits.
    // Without the mask the complement would print as eight digits instead of the low byte.
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return record + text;
}

// No line end is included, so a case can end its text right here or add whichever line end it
// needs. The checksum is the complement of 03, the only byte that isn't zero.
const std::string RECORD_END = "S9030000FC";

TEST(SRecordReadTest, PlacesBytesAtTheAddressesOfEachRecordSize) {
    // Each entry gives a name, the text and the blocks expected from it. Counts run from the start
    // of the file, not from the previous S5: two data records, one of them empty, give 0002, and
    // one more gives 0003. An S1 address does not wrap at 16 bits: three bytes from FFFE land on
    // 0xFFFE, 0xFFFF and 0x10000.
    const ReadCase cases[] = {
        {"S1, S2 and S3 mixed, header ignored",
         Rec('0', "0000783238313600") + "\n" + Rec('1', "0700AABB") + "\n" + Rec('2', "12345601") +
             "\n" + Rec('3', "100000005A") + "\n" + RECORD_END + "\n",
         {{0x700, {0xAA, 0xBB}}, {0x123456, {1}}, {0x10000000, {0x5A}}}},
        {"a header at any address, and no header", Rec('0', "FFFF00") + "\n" + RECORD_END, {}},
        {"only a termination", RECORD_END, {}},
        {"an empty data record defines nothing", Rec('1', "1234") + "\n" + RECORD_END, {}},
        {"S5 counting the data records before it, empty ones too",
         Rec('1', "000001") + "\n" + Rec('1', "0010") + "\n" + Rec('5', "0002") + "\n" +
             Rec('1', "000102") + "\n" + Rec('5', "0003") + "\n" + RECORD_END,
         {{0, {1, 2}}}},
        {"S6 count, S8 end",
         Rec('2', "01000022") + "\n" + Rec('6', "000001") + "\n" + "S804000000FB",
         {{0x10000, {0x22}}}},
        {"S7 end after S1 data", Rec('1', "000033") + "\nS70500000000FA", {{0, {0x33}}}},
        {"a termination's start address is ignored",
         Rec('1', "000033") + "\n" + Rec('9', "1234"),
         {{0, {0x33}}}},
        {"S1 runs past 64 KiB, S3 ends on the last address",
         Rec('1', "FFFE010203") + "\n" + Rec('3', "FFFFFFFE0405") + "\n" + RECORD_END,
         {{0xFFFE, {1, 2, 3}}, {0xFFFFFFFE, {4, 5}}}},
        {"the same byte twice with the same value",
         Rec('1', "00001122") + "\n" + Rec('1', "000122") + "\n" + RECORD_END,
         {{0, {0x11, 0x22}}}},
        {"lower-case digits", "S1050000ab4f00\nS9030000fc\n", {{0, {0xAB, 0x4F}}}},
        {"CRLF, blank lines, trailing spaces and tabs, no final newline",
         "\r\n" + Rec('1', "000055") + " \t \r\n\n  \t\r\n" + RECORD_END + "\t",
         {{0, {0x55}}}},
        {"blank lines after the termination", RECORD_END + "\n\n \r\n", {}},
    };
    ExpectReads(ReadSRecord, cases);
}

TEST(SRecordReadTest, FaultsNameTheLineAndWhatIsWrong) {
    const std::string good = Rec('1', "000001") + "\n"; // one line, defines address 0
    // Rec supplies a matching length and checksum, so its cases reach the later checks on size,
    // count and address; faults in the digits, length or checksum themselves are spelled out by
    // hand. Columns count from 1 at the 'S', which puts the G of "S10400G0FB" in column 7, and
    // blank lines count as lines. The "S\x01" literal is split because a hex escape would
    // otherwise take in the digits after it.
    const FaultCase cases[] = {
        {good + "S10400G0FB\n" + RECORD_END, 2, "bad hex digit 'G' in column 7"},
        {"S1040000 FB\n" + RECORD_END, 1, "bad hex digit (byte 0x20) in column 9"},
        {"S104000\n" + RECORD_END, 1, "odd number of hex digits (5)"},
        {"S4030000FC\n" + RECORD_END, 1, "unknown record type S4"},
        {"SX030000FC\n" + RECORD_END, 1, "unknown record type SX"},
        {"S\x01"
         "030000FC\n" +
             RECORD_END,
         1, "unknown record type: 'S' followed by (byte 0x01)"},
        {"S\n" + RECORD_END, 1, "the record has no type after 'S'"},
        {"S1\n" + RECORD_END, 1, "the record has no length byte"},
        {"S1050000FA\n" + RECORD_END, 1,
         "the length byte says 5 bytes follow, the line holds 3 bytes"},
        {"S1030000\n" + RECORD_END, 1,
         "the length byte says 3 bytes follow, the line holds 2 bytes"},
        {"\n\r\nS1030000FF\r\n" + RECORD_END, 3, "checksum is FF, the record needs FC"},
        {"S9030000FD\n", 1, "checksum is FD, the record needs FC"},
        {Rec('1', "00") + "\n" + RECORD_END, 1,
         "an S1 record needs at least 3 bytes after its length byte, this one has 2 bytes"},
        {Rec('3', "000000") + "\n" + RECORD_END, 1,
         "an S3 record needs at least 5 bytes after its length byte, this one has 4 bytes"},
        {Rec('0', "") + "\n" + RECORD_END, 1,
         "an S0 record needs at least 3 bytes after its length byte, this one has 1 byte"},
        {Rec('5', "000000") + "\n" + RECORD_END, 1,
         "an S5 record has exactly 3 bytes after its length byte, this one has 4 bytes"},
        {Rec('6', "0000") + "\n" + RECORD_END, 1,
         "an S6 record has exactly 4 bytes after its length byte, this one has 3 bytes"},
        {good + Rec('9', "000000"), 2,
         "an S9 record has exactly 3 bytes after its length byte, this one has 4 bytes"},
        {good + Rec('8', "0000"), 2,
         "an S8 record has exactly 4 bytes after its length byte, this one has 3 bytes"},
        {good + Rec('7', "00000000FF"), 2,
         "an S7 record has exactly 5 bytes after its length byte, this one has 6 bytes"},
        {good + good + Rec('5', "0003") + "\n" + RECORD_END, 3,
         "the record count is 3, the file has 2 data records before it"},
        {Rec('5', "0001") + "\n" + good + RECORD_END, 1,
         "the record count is 1, the file has 0 data records before it"},
        {good + Rec('6', "010001") + "\n" + RECORD_END, 2,
         "the record count is 65537, the file has 1 data record before it"},
        {":00000001FF\n", 1, "the line does not start with 'S' (it starts with ':')"},
        {good + " " + RECORD_END, 2,
         "the line does not start with 'S' (it starts with (byte 0x20))"},
        {good + "s9030000FC", 2, "the line does not start with 'S' (it starts with 's')"},
        {RECORD_END + "\n\n" + good, 3, "a line after the S9 end record on line 1"},
        {good + "S804000000FB\n" + RECORD_END, 3, "a line after the S8 end record on line 2"},
        {Rec('1', "00000102") + "\n" + Rec('2', "000001EE") + "\n" + RECORD_END, 2,
         "address 00000001 already holds 02, this record gives EE"},
        {Rec('3', "FFFFFFFE010203") + "\n" + RECORD_END, 1,
         "the record's 3 bytes from FFFFFFFE run past address FFFFFFFF"},
    };
    ExpectFaults(ReadSRecord, cases);
}

TEST(SRecordReadTest, ReplacesTheImageOnSuccessAndLeavesItOnAFault) {
    // Address 0x700 appears in neither text below, so it shows whether the old contents were kept
    // or replaced.
    SparseImage image = MakeImage({{0x700, {9}}});
    // The first record is good and the second has a wrong checksum (F8 would match). The byte
    // already read for address 0 must not show up in the caller's image.
    ASSERT_FALSE(ReadSRecord(Rec('1', "000001") + "\nS104000102FF\n" + RECORD_END, image).Ok());
    EXPECT_EQ(MakeImage({{0x700, {9}}}), image);
    // Success replaces rather than merges: 0x700 is gone afterwards and only address 0 remains.
    ASSERT_TRUE(ReadSRecord(Rec('1', "000001") + "\n" + RECORD_END, image).Ok());
    EXPECT_EQ(MakeImage({{0, {1}}}), image);
}

// Nineteen bytes from address 0 split into a full record of 16, length byte 0x13 = 2 + 16 + 1, and
// one of 3 at 0010. With the single bytes at 0700 and FFFF that makes four data records, hence S5
// 0004; the header is not counted. FFFF is the last address that still fits an S1.
TEST(SRecordWriteTest, HeaderSixteenByteS1RecordsSplitAtGapsCountAndS9) {
    std::vector<uint8_t> counting(19);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);
    const SparseImage image = MakeImage({{0x0000, counting}, {0x0700, {0xAA}}, {0xFFFF, {0x11}}});
    EXPECT_EQ("S00800007832383136AE\n"
              "S1130000000102030405060708090A0B0C0D0E0F74\n"
              "S1060010101112B6\n"
              "S1040700AA4A\n"
              "S104FFFF11EC\n"
              "S5030004F8\n"
              "S9030000FC\n",
              WriteSRecord(image, "x2816", "\n"));
}

// The cases sit on either side of the limits: 0x10000 is the first address to need S2, 0xFFFFFF
// the last that fits it, and 0x1000000 the first to need S3. The end record follows the data size,
// S8 with S2 and S7 with S3, while an empty image takes S9. In the third case even the byte at
// address 0 is written as an S2.
TEST(SRecordWriteTest, TheHighestAddressPicksOneRecordSizeForTheWholeFile) {
    struct Case {
        std::vector<Block> image;
        std::string text;
    } cases[] = {
        {{}, "S0030000FC\r\nS5030000FC\r\nS9030000FC\r\n"},
        {{{0x10000, {0x22}}}, "S0030000FC\r\nS20501000022D7\r\nS5030001FB\r\nS804000000FB\r\n"},
        {{{0, {0x11}}, {0xFFFFFF, {0x22}}},
         "S0030000FC\r\nS20500000011E9\r\nS205FFFFFF22DB\r\nS5030002FA\r\nS804000000FB\r\n"},
        {{{0x1000000, {0x33}}},
         "S0030000FC\r\nS3060100000033C5\r\nS5030001FB\r\nS70500000000FA\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, WriteSRecord(MakeImage(c.image), "", "\r\n"));
}

TEST(SRecordWriteTest, CountPastSixteenBitsTakesAnS6) {
    // 65536 one-byte records: every other address of the first 128 KiB.
    SparseImage image;
    // The gaps matter: neighbouring bytes would share a record. 0x20000 / 2 gives 65536 records,
    // one more than the FFFF an S5 can hold.
    for (uint32_t a = 0; a < 0x20000; a += 2)
        image.Set(a, 0);
    const std::string text = WriteSRecord(image, "", "\n");
    // The last two lines are 13 characters each with their line end, hence 26. The count 010000 is
    // 65536, and the S8 follows from the highest address, 0x1FFFE.
    EXPECT_EQ("S604010000FA\nS804000000FB\n", text.substr(text.size() - 26));
    SparseImage back;
    // The reader compares the S6 count with the data records it has seen, so this also checks that
    // the written count is true.
    ASSERT_TRUE(ReadSRecord(text, back).Ok());
    EXPECT_EQ(image, back);
}

// The length byte can say at most 255, and two address bytes and the checksum take three of those,
// leaving 252 of the 300 characters. Each 'h' is written as 68.
TEST(SRecordWriteTest, ALongHeaderIsCutToWhatOneRecordHolds) {
    const std::string text = WriteSRecord(SparseImage(), std::string(300, 'h'), "\n");
    std::string header = "S0FF0000";
    for (int i = 0; i < 252; ++i)
        header += "68";
    EXPECT_EQ(header, text.substr(0, header.size()));
    // The line end in this place shows that the header stops after 252 characters and the rest is
    // not carried on. The checksum digits themselves are checked by the read below.
    EXPECT_EQ('\n', text.at(header.size() + 2)); // after the checksum
    SparseImage back;
    EXPECT_TRUE(ReadSRecord(text, back).Ok());
}

} // namespace
