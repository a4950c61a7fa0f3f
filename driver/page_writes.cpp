// Page writes of ChipCycles: the page load, its stamps, and the mending of a
// page that a stall may have cut short.
#include "chip_cycles.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t CHIP_ADDRESS_MASK = CHIP_SIZE - 1;

} // namespace

// The chip latches the address on the fall of /WE and the data on its rise,
// and with /WE high it ignores both, so the write state (CTRL_WRITE) is held
// through the page: per byte the address moves, the data is loaded (unless
// it is the byte before's), and the high register takes /WE low and high
// again with the same address bits (a page never crosses 256 bytes). Every
// change is a register load of its own, four port accesses apart, so the
// address and the data are set up and held for at least four accesses around
// each edge, and /WE is low for four: microseconds against the chip's tens of
// nanoseconds.
//
// Each byte's pulse of /WE is stamped (StampedPulse), so the longest time
// two loads of the page may have lain apart is known.
uint64_t ChipCycles::LoadPage(const ProgramStep *steps, size_t count) {
    const uint32_t first = steps[0].address & CHIP_ADDRESS_MASK;
    if (registers_.Address().Value() != first)
        StartCycle(first);
    const uint8_t high = registers_.Address().high;
    uint8_t data = steps[0].value;
    registers_.LatchWrite(REG_DATA, data);
    registers_.LatchWrite(REG_CONTROL, CTRL_WRITE);
    LoadStamps stamps;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            const uint32_t address = steps[i].address & CHIP_ADDRESS_MASK;
            if (address == registers_.Address().Value() + 1)
                registers_.AdvanceAddress();
            else
                registers_.LoadAddressLow(static_cast<uint8_t>(address));
            if (steps[i].value != data) {
                data = steps[i].value;
                registers_.LatchWrite(REG_DATA, data);
            }
        }
        StampedPulse(high, stamps);
    }
    registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
    return stamps.longest;
}

uint32_t ChipCycles::ProgramPages(const ProgramStep *steps, size_t count,
                                  const ProgramPacing &pacing, PollRecord *polled,
                                  PageRecord *pages, const ByteHook &hook) {
    const uint32_t pageMask = ~(pacing.pageSize - 1);
    const uint64_t safeUs = uint64_t{pacing.windowUs} * SAFE_WINDOW_PERCENT / 100;
    PageRecord record;
    PollPace pace;
    bool started = false;
    size_t i = 0;
    while (i < count) {
        size_t end = i + 1;
        while (end < count && (steps[end].address & pageMask) == (steps[i].address & pageMask) &&
               steps[end].address > steps[end - 1].address)
            ++end;
        const std::vector<ProgramStep> page(steps + i, steps + end);
        std::vector<ProgramStep> load = page;
        ++record.pages;
        if (!started)
            StartCycle(load[0].address); // every cycle sets the address itself
        started = true;
        bool reloaded = false, gaveUp = false;
        // Each load lands up to its first stall at least, so tries that leave
        // fewer bytes wrong go on; only tries that mend nothing are counted.
        size_t wrong = page.size();
        int fruitless = 0;
        for (int tries = 0;; ++tries) {
            if (LoadPage(load.data(), load.size()) <= safeUs) {
                if (pacing.poll)
                    PollByte(load.back().value, pacing, pace, polled);
                else
                    clock_.WaitMilliseconds(pacing.delayMs);
                registers_.AdvanceAddress();
                break;
            }
            if (tries == 0)
                ++record.stalled;
            // The cut page's cycle, and that of any partial page after it.
            clock_.WaitMilliseconds(pacing.delayMs);
            const uint32_t from = page.front().address & CHIP_ADDRESS_MASK;
            std::vector<uint8_t> chip((page.back().address & CHIP_ADDRESS_MASK) - from + 1);
            ReadChip(chip.data(), from, static_cast<uint32_t>(chip.size()));
            load.clear();
            for (const ProgramStep &s : page)
                if (chip[(s.address & CHIP_ADDRESS_MASK) - from] != s.value)
                    load.push_back(s);
            if (load.empty())
                break;
            fruitless = load.size() < wrong ? 0 : fruitless + 1;
            wrong = load.size();
            if (fruitless == PAGE_MEND_TRIES) {
                gaveUp = true;
                break;
            }
            reloaded = true;
        }
        record.mended += reloaded && !gaveUp ? 1 : 0;
        record.givenUp += gaveUp ? 1 : 0;
        i = end;
        if (hook && !hook(static_cast<uint32_t>(i)))
            break;
    }
    if (pages)
        *pages = record;
    return static_cast<uint32_t>(i);
}
