/*
 * Replays a list of port accesses on a model of the board's four registers and reports the chip
 * reads and programmed bytes they caused. Decode keeps the last data and control values, loads a
 * register on a rising strobe, and judges status reads and write strobes by what the control
 * register holds at that moment. The wait after a programmed byte is filled in later, when the
 * next access shows up. Small helpers around it parse trace lines and list or print chip accesses
 * and addresses.
 */
#include "tests/support/wire_decoder.h"

#include "driver/chip_cycles.h"

#include <cstdio>

namespace wire {

namespace {

// The block's ports relative to its data port.
constexpr uint16_t STATUS_OFFSET = STATUS_PORT - DATA_PORT;
constexpr uint16_t CONTROL_OFFSET = CONTROL_PORT - DATA_PORT;
// Control port bits 1-2 choose the register a strobe loads.
constexpr uint8_t SELECT_BITS = 0x06;

// Returns a reference, so the caller can load the register and also tell by its address which one
// was hit. The mask drops the strobe bit, and the default takes the one select value left, the
// high address.
uint8_t &Selected(Registers &regs, uint8_t select) {
    switch (select & SELECT_BITS) {
    case REG_DATA:
        return regs.data;
    case REG_CONTROL:
        return regs.control;
    case REG_ADDR_LOW:
        return regs.addressLow;
    default:
        return regs.addressHigh;
    }
}

} // namespace

Decoded Decode(const std::vector<PortAccess> &trace, size_t from, uint16_t base) {
    const uint16_t dataPort = base;
    const uint16_t statusPort = static_cast<uint16_t>(base + STATUS_OFFSET);
    const uint16_t controlPort = static_cast<uint16_t>(base + CONTROL_OFFSET);

    Decoded out;
    Registers &regs = out.registers;
    uint8_t dataLines = 0, controlLines = 0;
    bool lowHalfTaken = false; // a low half read in read mode, not yet paired
    uint8_t lowHalf = 0;
    // The wait after a programmed byte: the CTRL_IDLE load that follows it is
    // under way, then has ended at trace[idleLoadEnd].
    bool idleLoadUnderWay = false;
    size_t idleLoadEnd = SIZE_MAX;

    for (size_t i = 0; i < trace.size(); ++i) {
        const PortAccess &a = trace[i];
        if (a.kind != 'W' && a.kind != 'R')
            continue;
        const bool counted = i >= from;
        // Close the wait before this access is handled, while the last chip entry is still the
        // programmed byte. With the idle load ending at 5000 us and this access at 15001, waitUs
        // is 10001.
        if (idleLoadEnd != SIZE_MAX) {
            ChipAccess &last = out.chip.back();
            last.waitUs = static_cast<int64_t>(a.us - trace[idleLoadEnd].us);
            last.waitEndUs = a.us;
            // A load is the data, then the select, then the select with the strobe.
            last.nextIsAddressLoad = a.kind == 'W' && a.port == dataPort && i + 2 < trace.size() &&
                                     trace[i + 1].kind == 'W' && trace[i + 1].port == controlPort &&
                                     trace[i + 1].value == REG_ADDR_LOW &&
                                     trace[i + 2].kind == 'W' && trace[i + 2].port == controlPort &&
                                     trace[i + 2].value == (REG_ADDR_LOW | STROBE_BIT);
            idleLoadEnd = SIZE_MAX;
        }

        if (a.kind == 'W' && a.port == dataPort) {
            dataLines = a.value;
        } else if (a.kind == 'W' && a.port == controlPort) {
            // Compare with the previous control value before it is replaced. The lines start at 0,
            // so a first write with the strobe already set counts as a rising edge.
            const bool rising = !(controlLines & STROBE_BIT) && (a.value & STROBE_BIT);
            const bool falling = (controlLines & STROBE_BIT) && !(a.value & STROBE_BIT);
            controlLines = a.value;
            if (falling && idleLoadUnderWay) {
                idleLoadUnderWay = false;
                idleLoadEnd = i;
            }
            if (!rising)
                continue;
            uint8_t &reg = Selected(regs, a.value);
            const uint8_t before = reg;
            reg = dataLines;
            lowHalfTaken = false; // a new step of the cycle
            if (!counted)
                continue;
            // The write strobe is a bit of the high address register, so its edge shows as two
            // loads of that register: 0x01 then 0x09, with 0x23 in the low one, programs address
            // 0x123.
            if (&reg == &regs.addressHigh && !(before & WRITE_STROBE_BIT) &&
                (reg & WRITE_STROBE_BIT) && regs.control == CTRL_WRITE)
                out.chip.push_back({ChipAccess::Program, regs.Address(), regs.data, i, a.us});
            // A waitUs below 0 means no wait measured yet, so a second idle load after the same
            // byte does not overwrite the first result.
            if (&reg == &regs.control && reg == CTRL_IDLE && !out.chip.empty() &&
                out.chip.back().kind == ChipAccess::Program && out.chip.back().waitUs < 0)
                idleLoadUnderWay = true;
        } else if (a.kind == 'R' && a.port == statusPort) {
            // Status bits 4-7 carry the half that control port bit 1 chooses.
            if (regs.control != CTRL_READ) {
                lowHalfTaken = false;
            } else if (!(controlLines & NIBBLE_HIGH_SELECT)) {
                lowHalf = static_cast<uint8_t>(a.value >> 4);
                lowHalfTaken = true;
            } else if (lowHalfTaken) {
                // Status 0xA7 then 0x5C gives low half 0xA and high half 0x5, so 0x5A. The low
                // half is used up here, so another high read alone adds nothing.
                lowHalfTaken = false;
                if (counted)
                    out.chip.push_back({ChipAccess::Read, regs.Address(),
                                        static_cast<uint8_t>((a.value & 0xF0) | lowHalf), i, a.us});
            }
        }
    }
    return out;
}

std::vector<ChipAccess> ChipAccesses(const std::vector<PortAccess> &trace, size_t from,
                                     uint16_t base) {
    return Decode(trace, from, base).chip;
}

std::string Format(const std::vector<ChipAccess> &accesses) {
    std::string all;
    char item[32];
    for (const ChipAccess &a : accesses) {
        std::snprintf(item, sizeof item, "%s%c %03X=%02X", all.empty() ? "" : ", ",
                      a.kind == ChipAccess::Read ? 'R' : 'P', a.address, a.value);
        all += item;
    }
    return all.empty() ? "(no chip access)" : all;
}

std::vector<uint16_t> Addresses(uint16_t first, size_t count) {
    std::vector<uint16_t> all;
    for (size_t i = 0; i < count; ++i)
        all.push_back(static_cast<uint16_t>(first + i));
    return all;
}

std::vector<uint16_t> AddressesOf(const std::vector<ChipAccess> &accesses, ChipAccess::Kind kind) {
    std::vector<uint16_t> all;
    for (const ChipAccess &a : accesses)
        if (a.kind == kind)
            all.push_back(a.address);
    return all;
}

std::optional<PortAccess> ParseTraceLine(const std::string &line) {
    unsigned long long us = 0;
    char kind = 0;
    unsigned port = 0, value = 0;
    // A "#" note fails at the first number. Any single character passes as the kind, and text
    // after the value is ignored; Decode passes over kinds other than W and R.
    if (std::sscanf(line.c_str(), "%llu %c %x %x", &us, &kind, &port, &value) != 4)
        return std::nullopt;
    return PortAccess{us, kind, static_cast<uint16_t>(port), static_cast<uint8_t>(value)};
}

} // namespace wire
