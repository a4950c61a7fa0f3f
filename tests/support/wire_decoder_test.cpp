// The trace decoder against hand-written traces: every command test reads the
// board through it, so a decoder that counts a status read outside read mode,
// or a strobe in the wrong state, would let a wrong program pass them.
#include "tests/support/wire_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace wire {
namespace {

using Lines = std::vector<std::string>;

// One register load as the driver makes it: data, select, select with the strobe, select.
Lines Load(unsigned select, unsigned value) {
    char data[16];
    std::snprintf(data, sizeof data, "W 378 %02X", value);
    char sel[16], strobe[16];
    std::snprintf(sel, sizeof sel, "W 37A %02X", select);
    std::snprintf(strobe, sizeof strobe, "W 37A %02X", select | 1);
    return {data, sel, strobe, sel};
}

Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "W 37A 05" or "R 379 A7", one microsecond after the line before; "wait N"
// moves the clock on by N microseconds; "?" is a line that did not parse.
// Ports are written for the block at 0x378 and moved to `base`.
std::vector<PortAccess> Parse(const Lines &lines, uint16_t base = DATA_PORT) {
    std::vector<PortAccess> trace;
    uint64_t now = 1000;
    for (const std::string &line : lines) {
        unsigned long long wait = 0;
        char kind = 0;
        unsigned port = 0, value = 0;
        if (std::sscanf(line.c_str(), "wait %llu", &wait) == 1) {
            now += wait;
        } else if (line == "?") {
            trace.push_back({++now, '?', 0, 0});
        } else if (std::sscanf(line.c_str(), "%c %x %x", &kind, &port, &value) == 3) {
            trace.push_back({++now, kind, static_cast<uint16_t>(port - DATA_PORT + base),
                             static_cast<uint8_t>(value)});
        } else {
            ADD_FAILURE() << "bad line in a case: " << line;
        }
    }
    return trace;
}

// Address 0x123: low 0x23, high 1 with the write strobe (active low) released.
const Lines AT_123 = Load(REG_ADDR_LOW, 0x23) + Load(REG_ADDR_HIGH, 0x09);
// Both halves of 0x5A; bits 0-3 of the status port are noise.
const Lines HALVES_5A = {"W 37A 00", "R 379 A7", "W 37A 02", "R 379 5C"};
const Lines READ_5A = Load(REG_CONTROL, CTRL_READ) + HALVES_5A;

struct Case {
    const char *name;
    Lines lines;
    std::string chip; // Format() of the chip accesses
    Registers registers;
};

const Case CASES[] = {
    {"a read cycle", AT_123 + READ_5A, "R 123=5A", {0, 0x90, 0x23, 0x09}},
    {"status reads while idle are not chip reads",
     AT_123 + Load(REG_CONTROL, CTRL_IDLE) + HALVES_5A,
     "(no chip access)",
     {0, 0xC0, 0x23, 0x09}},
    {"status reads in write mode (data polling) are not chip reads",
     AT_123 + Load(REG_CONTROL, CTRL_WRITE) + HALVES_5A,
     "(no chip access)",
     {0, 0x50, 0x23, 0x09}},
    {"a high half needs a low half before it",
     AT_123 + Load(REG_CONTROL, CTRL_READ) + Lines{"W 37A 02", "R 379 5C"} + HALVES_5A,
     "R 123=5A",
     {0, 0x90, 0x23, 0x09}},
    {"a low half taken before read mode does not pair",
     AT_123 + Lines{"W 37A 00", "R 379 A7"} + Load(REG_CONTROL, CTRL_READ) +
         Lines{"W 37A 02", "R 379 5C"},
     "(no chip access)",
     {0, 0x90, 0x23, 0x09}},
    {"the strobe loads on its rising edge only",
     Lines{"W 378 23", "W 37A 04", "W 37A 05", "W 378 99", "W 37A 05", "W 37A 04"} +
         Load(REG_ADDR_HIGH, 0x0F) + READ_5A,
     "R 723=5A",
     {0, 0x90, 0x23, 0x0F}},
    {"a programmed byte on the rising write strobe in write mode",
     AT_123 + Load(REG_DATA, 0x3C) + Load(REG_CONTROL, CTRL_WRITE) + Load(REG_ADDR_HIGH, 0x01) +
         Load(REG_ADDR_HIGH, 0x09) + Load(REG_CONTROL, CTRL_IDLE) + Lines{"wait 10000"} +
         Load(REG_ADDR_LOW, 0x24),
     "P 123=3C",
     {0x3C, 0xC0, 0x24, 0x09}},
    {"a write strobe while idle programs nothing",
     AT_123 + Load(REG_DATA, 0x3C) + Load(REG_CONTROL, CTRL_IDLE) + Load(REG_ADDR_HIGH, 0x01) +
         Load(REG_ADDR_HIGH, 0x09),
     "(no chip access)",
     {0x3C, 0xC0, 0x23, 0x09}},
    {"the strobe going low is not the programming edge",
     AT_123 + Load(REG_DATA, 0x3C) + Load(REG_CONTROL, CTRL_WRITE) + Load(REG_ADDR_HIGH, 0x01),
     "(no chip access)",
     {0x3C, 0x50, 0x23, 0x01}},
    {"lines that did not parse are passed over",
     AT_123 + Lines{"?"} + Load(REG_CONTROL, CTRL_READ) + Lines{"W 37A 00", "R 379 A7", "?"} +
         Lines{"W 37A 02", "R 379 5C"},
     "R 123=5A",
     {0, 0x90, 0x23, 0x09}},
};

TEST(WireDecoder, HandWrittenTraces) {
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(Parse(c.lines));
        EXPECT_EQ(Format(decoded.chip), c.chip);
        EXPECT_EQ(decoded.registers.data, c.registers.data);
        EXPECT_EQ(decoded.registers.control, c.registers.control);
        EXPECT_EQ(decoded.registers.addressLow, c.registers.addressLow);
        EXPECT_EQ(decoded.registers.addressHigh, c.registers.addressHigh);
    }
}

TEST(WireDecoder, WaitAfterAProgrammedByteEndsAtTheNextAccess) {
    // The wait runs from the access that ends the idle load (its strobe
    // falling) to the next one, here the advance to the next address.
    const Lines programmed = AT_123 + Load(REG_DATA, 0x3C) + Load(REG_CONTROL, CTRL_WRITE) +
                             Load(REG_ADDR_HIGH, 0x01) + Load(REG_ADDR_HIGH, 0x09) +
                             Load(REG_CONTROL, CTRL_IDLE);
    struct {
        const char *name;
        Lines after;
        int64_t waitUs;
        bool nextIsAddressLoad;
    } cases[] = {
        {"then the address advance", Lines{"wait 10000"} + Load(REG_ADDR_LOW, 0x24), 10001, true},
        {"then a data load", Lines{"wait 250"} + Load(REG_DATA, 0x24), 251, false},
        {"then nothing", {}, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PortAccess> trace = Parse(programmed + c.after);
        const std::vector<ChipAccess> chip = ChipAccesses(trace);
        ASSERT_EQ(chip.size(), 1u) << Format(chip);
        EXPECT_EQ(chip[0].us, trace[AT_123.size() + 4 * 3 + 2].us) << "the rising write strobe";
        EXPECT_EQ(chip[0].waitUs, c.waitUs);
        EXPECT_EQ(chip[0].nextIsAddressLoad, c.nextIsAddressLoad);
        if (c.waitUs >= 0) {
            EXPECT_EQ(chip[0].waitEndUs, trace[programmed.size()].us);
        }
    }
}

TEST(WireDecoder, PortBaseAndStartingPoint) {
    const Lines twoReads = AT_123 + READ_5A + Load(REG_ADDR_LOW, 0x24) + READ_5A;
    // The same cycles on the block at 0x278: only a decoder told that base sees them.
    EXPECT_EQ(Format(ChipAccesses(Parse(twoReads, 0x278), 0, 0x278)), "R 123=5A, R 124=5A");
    EXPECT_EQ(Format(ChipAccesses(Parse(twoReads, 0x278))), "(no chip access)");
    EXPECT_EQ(Format(ChipAccesses(Parse(twoReads), 0, 0x278)), "(no chip access)");
    // From the second address load on: the registers as the first part left them.
    const size_t second = AT_123.size() + READ_5A.size();
    const std::vector<ChipAccess> later = ChipAccesses(Parse(twoReads), second);
    EXPECT_EQ(Format(later), "R 124=5A");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].index, twoReads.size() - 1);
}

} // namespace
} // namespace wire
