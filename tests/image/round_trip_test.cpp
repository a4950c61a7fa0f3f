// Whatever image is written, in either codec and with either line end, reads
// back as the same image: dense, sparse, across 64 KiB pages, across 16 MiB and
// up to the last address.
#include "image/intel_hex.h"
#include "image/srecord.h"

#include "tests/image/image_builders.h"
#include "tests/support/pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One image and the words that name it in a failure message. Both tests walk the same list, so an
// image added to Samples() goes through both codecs.
struct Sample {
    const char *what;
    SparseImage image;
};

// Start and length are chosen to put bytes on both sides of a limit: 40 bytes from 0xFFF7 leave 9
// below 0x10000 and 31 above, 33 bytes from 0xFFFFF9 leave 7 below 0x1000000 and 26 above, and 20
// bytes from 0xFFFFFFEC end exactly on 0xFFFFFFFF.
std::vector<Sample> Samples() {
    return {
        {"empty", SparseImage()},
        {"the chip", MakeImage({{0, RandomBytes(2048, 1)}})},
        {"table and patch, runs across a page and up to the last address",
         MakeImage({{0x700, RandomBytes(100, 2)},
                    {0xFFF7, RandomBytes(40, 3)},
                    {0x10000000, RandomBytes(37, 4)},
                    {0xFFFFFFEC, RandomBytes(20, 5)}})},
        {"single bytes on both sides of page boundaries",
         MakeImage({{0xFFFF, {1}}, {0x10000, {2}}, {0x1FFFF, {3}}, {0x30000, {4}}})},
        {"24-bit addresses only, up to the last one",
         MakeImage({{0x10000, RandomBytes(257, 6)}, {0xFFFFF0, RandomBytes(16, 7)}})},
        {"a run across 16 MiB", MakeImage({{0xFFFFF9, RandomBytes(33, 8)}})},
        {"runs across consecutive pages",
         MakeImage({{0xFFF8, RandomBytes(16, 9)}, {0x1FFF8, RandomBytes(16, 10)}})},
    };
}

TEST(RoundTripTest, IntelHexReadsBackWhatItWrote) {
    for (const Sample &sample : Samples()) {
        for (const char *eol : {"\n", "\r\n"}) {
            // A new image for each pass, so bytes from an earlier sample cannot stand in for ones
            // this read missed.
            SparseImage back;
            const Result<void, ImageError> read =
                ReadIntelHex(WriteIntelHex(sample.image, eol), back);
            // A failed read ends the whole test, since comparing the image would say nothing more;
            // a mismatch below lets the other samples run.
            ASSERT_TRUE(read.Ok())
                << sample.what << ": line " << read.Error().line << ": " << read.Error().message;
            EXPECT_EQ(sample.image, back) << sample.what << ": " << Show(back);
        }
    }
}

TEST(RoundTripTest, SRecordReadsBackWhatItWrote) {
    for (const Sample &sample : Samples()) {
        for (const char *eol : {"\n", "\r\n"}) {
            SparseImage back;
            // The header text goes into the S0 record, which is no part of the image, so the
            // comparison covers data bytes only.
            const Result<void, ImageError> read =
                ReadSRecord(WriteSRecord(sample.image, "x2816", eol), back);
            ASSERT_TRUE(read.Ok())
                << sample.what << ": line " << read.Error().line << ": " << read.Error().message;
            EXPECT_EQ(sample.image, back) << sample.what << ": " << Show(back);
        }
    }
}

} // namespace
