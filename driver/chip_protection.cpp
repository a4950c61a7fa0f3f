#include "driver/chip_protection.h"

#include <iterator>

namespace {

// The JEDEC command addresses 0x5555 and 0x2AAA of the larger parts, on the
// 11 address lines of a 2 KiB chip.
constexpr uint16_t SDP_FIRST = 0x555, SDP_SECOND = 0x2AA;
// Each command starts with the two key bytes; the third byte says which.
constexpr ProgramStep KEY_1 = {SDP_FIRST, 0xAA}, KEY_2 = {SDP_SECOND, 0x55};
constexpr uint8_t SDP_ON = 0xA0, SDP_OFF_1 = 0x80, SDP_OFF_2 = 0x20;

constexpr ProgramStep LOCK[] = {KEY_1, KEY_2, {SDP_FIRST, SDP_ON}};
constexpr ProgramStep UNLOCK[] = {KEY_1, KEY_2, {SDP_FIRST, SDP_OFF_1},
                                  KEY_1, KEY_2, {SDP_FIRST, SDP_OFF_2}};

template <size_t N>
void Send(ChipCycles &cycles, Clock &clock, const ProgramStep (&steps)[N], uint32_t waitMs) {
    // Back to back: the chip takes the bytes as one command only while each
    // follows the last within its byte-load time (about 28 port accesses here).
    for (const ProgramStep &s : steps)
        cycles.WriteAt(s.address, s.value);
    clock.WaitMilliseconds(waitMs);
}

} // namespace

void UnlockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs) {
    Send(cycles, clock, UNLOCK, waitMs);
}

void LockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs) {
    Send(cycles, clock, LOCK, waitMs);
}
