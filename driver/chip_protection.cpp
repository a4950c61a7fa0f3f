#include "driver/chip_protection.h"

#include <iterator>

namespace {

// The JEDEC command addresses 0x5555 and 0x2AAA of the larger parts, on the
// 11 address lines of a 2 KiB chip.
constexpr ProgramStep LOCK[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xA0}};
constexpr ProgramStep UNLOCK[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80},
                                  {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};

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
