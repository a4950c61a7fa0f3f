// Intel HEX from small records: how each record type places bytes, which texts
// are accepted, each fault with its line and words, and the exact output.
#include "image/intel_hex.h"

#include "tests/image/image_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ":" + body + its checksum: the two's complement of the byte sum.
std::string Rec(const std::string &body) {
    // Adds up the body two digits at a time, so a body must hold whole pairs: a last odd digit
    // would be left out of the sum, and stoul throws on a pair such as GG. The length byte inside
    // the body is taken as written and not checked against the data.
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < body.size(); i += 2)
        sum += std::stoul(body.substr(i, 2), nullptr, 16);
    char checksum[3];
    // The outer modulo turns 0x100 back into 0. Body 0100000001 sums to 2 and gives FE; a body
    // whose sum is a multiple of 256 must give 00, since 0x100 would need three digits and the
    // buffer has room for two and the terminator.
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - sum % 0x100) % 0x100);
    return ":" + body + checksum;
}

// Has no line end, so a case can stop the text right here or add the line end it wants to try.
const std::string RECORD_END = ":00000001FF";

TEST(IntelHexReadTest, PlacesBytesAsTheAddressRecordsSay) {
    // Expected addresses are worked out by hand. Segment 1234 gives 0x12340, and offset 5 makes
    // 0x12345. Under segment 1000 a record at FFFE puts two bytes at 0x1FFFE and 0x1FFFF, then
    // goes back to 0x10000, while under a linear address of 0001 the same record runs on to
    // 0x20000. Segment FFFF with offset FFFE gives 0xFFFF0 + 0xFFFE = 0x10FFEE.
    const ReadCase cases[] = {
        {"data records at their offsets",
         Rec("03000000010203") + "\n" + Rec("02070000AABB") + "\n" + RECORD_END + "\n",
         {{0, {1, 2, 3}}, {0x700, {0xAA, 0xBB}}}},
        {"only the end record", RECORD_END + "\n", {}},
        {"an empty data record defines nothing", Rec("00123400") + "\n" + RECORD_END, {}},
        {"04 sets the upper 16 bits",
         Rec("020000041000") + "\n" + Rec("02001000A1A2") + "\n" + RECORD_END,
         {{0x10000010, {0xA1, 0xA2}}}},
        {"02 sets a segment base of 16 times its value",
         Rec("020000021234") + "\n" + Rec("01000500C3") + "\n" + RECORD_END,
         {{0x12345, {0xC3}}}},
        {"the last address record wins",
         Rec("020000040001") + "\n" + Rec("020000021000") + "\n" + Rec("0100100001") + "\n" +
             Rec("020000040003") + "\n" + Rec("0100100002") + "\n" + RECORD_END,
         {{0x10010, {1}}, {0x30010, {2}}}},
        {"with no address record a record runs on past 64 KiB",
         Rec("04FFFE0001020304") + "\n" + RECORD_END,
         {{0xFFFE, {1, 2, 3, 4}}}},
        {"under 04 a record runs on into the next 64 KiB",
         Rec("020000040001") + "\n" + Rec("04FFFE0001020304") + "\n" + RECORD_END,
         {{0x1FFFE, {1, 2, 3, 4}}}},
        {"under 02 a record wraps within its segment",
         Rec("020000021000") + "\n" + Rec("04FFFE0001020304") + "\n" + RECORD_END,
         {{0x1FFFE, {1, 2}}, {0x10000, {3, 4}}}},
        {"the highest segment reaches past 1 MiB",
         Rec("02000002FFFF") + "\n" + Rec("02FFFE000102") + "\n" + RECORD_END,
         {{0x10FFEE, {1, 2}}}},
        {"a record may end on the last address",
         Rec("02000004FFFF") + "\n" + Rec("02FFFE000102") + "\n" + RECORD_END,
         {{0xFFFFFFFE, {1, 2}}}},
        {"start address records are ignored",
         Rec("0400000300001234") + "\n" + Rec("0400000512345678") + "\n" + Rec("0100000077") +
             "\n" + RECORD_END,
         {{0, {0x77}}}},
        {"the same byte twice with the same value",
         Rec("020000001122") + "\n" + Rec("0100010022") + "\n" + RECORD_END,
         {{0, {0x11, 0x22}}}},
        {"lower-case digits", ":0200000004ab4f\n:00000001ff\n", {{0, {0x04, 0xAB}}}},
        {"CRLF, blank lines, trailing spaces and tabs, no final newline",
         "\r\n" + Rec("0100000055") + " \t \r\n\n  \t\r\n" + RECORD_END + "\t",
         {{0, {0x55}}}},
        {"blank lines after the end record", RECORD_END + "\n\n \r\n", {}},
    };
    ExpectReads(ReadIntelHex, cases);
}

TEST(IntelHexReadTest, FaultsNameTheLineAndWhatIsWrong) {
    const std::string good = Rec("0100000001") + "\n"; // one line, defines address 0
    // Records made by Rec have a right checksum, so the fault found is the one meant; the others
    // are spelled out because their digits, length, type or checksum are themselves on trial.
    // Columns count the colon as 1, and blank lines count as lines. The literal with \xC0 is split
    // because a hex escape would otherwise take in the F and E after it.
    const FaultCase cases[] = {
        {good + ":0100000G01FE\n" + RECORD_END, 2, "bad hex digit 'G' in column 9"},
        {":01000000 01FE\n" + RECORD_END, 1, "bad hex digit (byte 0x20) in column 10"},
        {":010000000\xC0"
         "FE\n" +
             RECORD_END,
         1, "bad hex digit (byte 0xC0) in column 11"},
        {":0100000001F\n" + RECORD_END, 1, "odd number of hex digits (11)"},
        {":00000001\n", 1, "record too short: 4 bytes, the shortest record has 5"},
        {":\n", 1, "record too short: 0 bytes, the shortest record has 5"},
        {":0200000001FD\n" + RECORD_END, 1,
         "the length byte says 2 data bytes, the line holds 1 data byte"},
        {":000000000102FD\n" + RECORD_END, 1,
         "the length byte says no data bytes, the line holds 2 data bytes"},
        {"\n\r\n:0100000001FF\r\n" + RECORD_END, 3, "checksum is FF, the record needs FE"},
        {":00000001FE\n", 1, "checksum is FE, the record needs FF"},
        {":00000006FA\n" + RECORD_END, 1, "unknown record type 06"},
        {":00000080" + std::string("80") + "\n" + RECORD_END, 1, "unknown record type 80"},
        {"S1040000FB\n", 1, "the line does not start with ':' (it starts with 'S')"},
        {good + " " + RECORD_END, 2,
         "the line does not start with ':' (it starts with (byte 0x20))"},
        {RECORD_END + "\n\n" + good, 3, "a line after the end record on line 1"},
        {RECORD_END + "\n" + RECORD_END + "\n", 2, "a line after the end record on line 1"},
        {Rec("020000000102") + "\n" + Rec("0200000001EE") + "\n" + RECORD_END, 2,
         "address 00000001 already holds 02, this record gives EE"},
        {Rec("020000021000") + "\n" + Rec("0100000001") + "\n" + Rec("02FFFF0055AA") + "\n" +
             RECORD_END,
         3, "address 00010000 already holds 01, this record gives AA"},
        {Rec("02000004FFFF") + "\n" + Rec("04FFFE0001020304") + "\n" + RECORD_END, 2,
         "the record's 4 bytes from FFFFFFFE run past address FFFFFFFF"},
        {Rec("0100000100") + "\n", 1,
         "an end record (01) has no data bytes, this one has 1 data byte"},
        {Rec("03000002000000") + "\n" + RECORD_END, 1,
         "an extended segment address record (02) has 2 data bytes, this one has 3 data bytes"},
        {Rec("0100000400") + "\n" + RECORD_END, 1,
         "an extended linear address record (04) has 2 data bytes, this one has 1 data byte"},
        {Rec("020000030000") + "\n" + RECORD_END, 1,
         "a start segment address record (03) has 4 data bytes, this one has 2 data bytes"},
        {Rec("00000005") + "\n" + RECORD_END, 1,
         "a start linear address record (05) has 4 data bytes, this one has no data bytes"},
    };
    // The helper stops at the first text that is accepted, so the cases after it are not run until
    // that one is mended.
    ExpectFaults(ReadIntelHex, cases);
}

TEST(IntelHexReadTest, ReplacesTheImageOnSuccessAndLeavesItOnAFault) {
    // The byte at 0x700 is in neither text, so it shows whether the reader kept the old image or
    // replaced it.
    SparseImage image = MakeImage({{0x700, {9}}});
    ASSERT_FALSE(ReadIntelHex(Rec("0100000001") + "\n:0100010002FF\n" + RECORD_END, image).Ok());
    EXPECT_EQ(MakeImage({{0x700, {9}}}), image);
    // Success must not merge: address 0 is there and 0x700 is gone.
    ASSERT_TRUE(ReadIntelHex(Rec("0100000001") + "\n" + RECORD_END, image).Ok());
    EXPECT_EQ(MakeImage({{0, {1}}}), image);
}

TEST(IntelHexWriteTest, SixteenByteRecordsSplitAtGapsAndPagesWithLinearAddresses) {
    // 19 bytes are one full record of 16 and a rest of 3, which shows both the split and the short
    // last record.
    std::vector<uint8_t> counting(19);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);
    // The three bytes from 0xFFFE cross 0x10000, so they become a record of two, an address record
    // for 0001 and a record of one. The last two blocks check a jump over many pages and the
    // highest address there is.
    const SparseImage image = MakeImage({{0x0000, counting},
                                         {0x0700, {0xAA}},
                                         {0xFFFE, {1, 2, 3}},
                                         {0x10000000, {0x5A}},
                                         {0xFFFFFFFF, {0xEE}}});
    // No address record comes before the first page, as the upper half starts at 0; one is written
    // only when it changes. Checksum of the third line: 01 + 07 + 00 + AA is B2, and 100 - B2 is
    // 4E.
    EXPECT_EQ(":10000000000102030405060708090A0B0C0D0E0F78\n"
              ":03001000101112BA\n"
              ":01070000AA4E\n"
              ":02FFFE000102FE\n"
              ":020000040001F9\n"
              ":0100000003FC\n"
              ":020000041000EA\n"
              ":010000005AA5\n"
              ":02000004FFFFFC\n"
              ":01FFFF00EE13\n"
              ":00000001FF\n",
              WriteIntelHex(image, "\n"));
}

TEST(IntelHexWriteTest, ChipImageHasNoAddressRecordAndTakesTheAskedLineEnd) {
    // The block ends at 0x7FF, so its upper address half stays 0 and no address record is due.
    const std::string text =
        WriteIntelHex(MakeImage({{0x7F0, std::vector<uint8_t>(16, 0xFF)}}), "\r\n");
    EXPECT_EQ(":1007F000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF09\r\n:00000001FF\r\n", text);
    // An empty image still gives a complete file, the end record alone.
    EXPECT_EQ(":00000001FF\n", WriteIntelHex(SparseImage(), "\n"));
}

} // namespace
