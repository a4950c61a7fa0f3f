#include "core/chip_parts.h"

#include <cstring>
#include <iterator>

namespace {

// Figures: the makers' datasheets, the longest byte write cycle (tWC max).
constexpr ChipPart PARTS[] = {
    // Generic: 10 ms fits the slowest of them, and polling is not relied on.
    {"x2816", "2816/28C16", 10000, false, false, PartKind::Eeprom},
    {"at28c16", "Atmel AT28C16", 1000, true, false, PartKind::Eeprom},
    {"at28c16e", "Atmel AT28C16E", 200, true, false, PartKind::Eeprom},
    // Also sold as a 200 us grade; the slower figure is safe for both.
    {"28c16a", "Microchip 28C16A", 1000, true, false, PartKind::Eeprom},
    {"cat28c16a", "Catalyst CAT28C16A", 10000, true, false, PartKind::Eeprom},
    // Has the toggle bit too; DATA polling is enough here. 64-byte pages; its
    // byte-load window is not in the figures we have, so the family's tightest
    // published one is planned for: 100 us fall to fall (Xicor X28HC256). No
    // M28C16 figure cited yet.
    {"m28c16", "ST M28C16", 3000, true, true, PartKind::Eeprom, 64, 100},
    // DATA polling is optional on this part, so it is not relied on.
    {"2816a", "SEEQ 2816A", 10000, false, false, PartKind::Eeprom},
    // Pin-compatible static RAM (/WE pin 21, /OE 20, /CE 18): for testing the board.
    {"6116", "6116", 0, false, false, PartKind::Ram},
};

} // namespace

const ChipPart *ChipPartsBegin() {
    return std::begin(PARTS);
}

const ChipPart *ChipPartsEnd() {
    return std::end(PARTS);
}

const ChipPart &DefaultChipPart() {
    return PARTS[0];
}

const ChipPart *FindChipPart(const std::string &name) {
    for (const ChipPart &p : PARTS)
        if (name == p.name)
            return &p;
    return nullptr;
}

std::string ChipPartNames() {
    std::string names;
    for (const ChipPart &p : PARTS)
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

uint32_t BusyAfterLoadUs(const ChipPart &part) {
    return part.writeCycleUs + part.byteLoadWindowUs;
}

uint32_t DefaultDelayMs(const ChipPart &part) {
    if (part.kind == PartKind::Ram)
        return 0;
    const uint32_t ms = (BusyAfterLoadUs(part) + 999) / 1000;
    return ms < 1 ? 1 : ms;
}
