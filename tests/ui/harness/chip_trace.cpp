/*
 * Replays port accesses on a model of the port latches and the board's four registers, and picks
 * out the chip reads and programmed bytes. A data port value waits until a control port strobe
 * loads it into the selected register; such a load completes a Program, a status port read
 * completes a Read. The remaining functions print, generate or filter addresses for test checks.
 */
#include "tests/ui/harness/chip_trace.h"

#include <cstdio>

namespace ui_test {

namespace {

constexpr uint16_t DATA_PORT = 0x378;
constexpr uint16_t STATUS_PORT = 0x379;
constexpr uint16_t CONTROL_PORT = 0x37A;
// These number the registers as bits 1 and 2 of the control port select them, and index regs:
// control values 4 and 5 both give 2, ADDR_LOW.
enum : uint8_t { DATA = 0, CONTROL = 1, ADDR_LOW = 2, ADDR_HIGH = 3 };
constexpr uint8_t CTRL_IDLE = 0xC0, CTRL_WRITE = 0x50;
constexpr uint8_t WRITE_STROBE = 0x08, NIBBLE_HIGH = 0x02, LOAD_STROBE = 0x01;

} // namespace

std::vector<ChipAccess> ChipAccesses(const std::vector<PortAccess> &trace, size_t from) {
    std::vector<ChipAccess> found;
    uint8_t dataPort = 0, controlPort = 0, lowNibble = 0;
    uint8_t regs[4] = {};
    // The program's wait after a byte sits between the access that ends the
    // C0 load and the one after it.
    size_t idleLoadEnd = SIZE_MAX;
    // The mask drops the write strobe, which shares ADDR_HIGH with the top address bits: 0x0A and
    // 0x34 give 0x234.
    auto address = [&] {
        return static_cast<uint16_t>(((regs[ADDR_HIGH] & 7) << 8) | regs[ADDR_LOW]);
    };

    for (size_t i = 0; i < trace.size(); ++i) {
        const PortAccess &a = trace[i];
        const bool counted = i >= from;
        if (counted && idleLoadEnd != SIZE_MAX && i == idleLoadEnd + 1 && !found.empty()) {
            ChipAccess &last = found.back();
            last.waitUs = static_cast<int64_t>(a.us - trace[idleLoadEnd].us);
            last.waitEndUs = a.us;
            // A load is the data, then the select, with and without the strobe:
            // REG_ADDR_LOW's select is 4.
            last.nextIsAddressLoad = a.kind == 'W' && a.port == DATA_PORT && i + 2 < trace.size() &&
                                     trace[i + 1].port == CONTROL_PORT && trace[i + 1].value == 4 &&
                                     trace[i + 2].port == CONTROL_PORT && trace[i + 2].value == 5;
            idleLoadEnd = SIZE_MAX;
        }
        if (a.kind == 'W' && a.port == DATA_PORT) {
            dataPort = a.value;
        } else if (a.kind == 'W' && a.port == CONTROL_PORT) {
            const bool rising = !(controlPort & LOAD_STROBE) && (a.value & LOAD_STROBE);
            controlPort = a.value;
            if (!rising)
                continue;
            const uint8_t reg = (a.value >> 1) & 3;
            const uint8_t before = regs[reg];
            regs[reg] = dataPort;
            if (!counted)
                continue;
            // Only the strobe's rise counts, so reloading ADDR_HIGH with the bit still set adds no
            // second Program. Address and data must already be in regs here.
            if (reg == ADDR_HIGH && !(before & WRITE_STROBE) && (dataPort & WRITE_STROBE) &&
                regs[CONTROL] == CTRL_WRITE)
                found.push_back({ChipAccess::Program, address(), regs[DATA], i, a.us});
            // The load ends one access later, when the strobe drops, hence i + 1. The waitUs test
            // keeps a later C0 load from overwriting a wait already measured.
            if (reg == CONTROL && dataPort == CTRL_IDLE && !found.empty() &&
                found.back().kind == ChipAccess::Program && found.back().waitUs < 0)
                idleLoadEnd = i + 1;
        } else if (a.kind == 'R' && a.port == STATUS_PORT && counted) {
            // A byte takes two status reads, low half first: 0xA0 leaves lowNibble 0x0A, then 0x50
            // with NIBBLE_HIGH set completes 0x5A.
            if (controlPort & NIBBLE_HIGH)
                found.push_back({ChipAccess::Read, address(),
                                 static_cast<uint8_t>((a.value & 0xF0) | lowNibble), i, a.us});
            else
                lowNibble = static_cast<uint8_t>(a.value >> 4);
        }
    }
    return found;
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

// Addresses are not cut to 11 bits: a range running past 0x7FF yields 0x800, which ChipAccesses
// never reports.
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

} // namespace ui_test
