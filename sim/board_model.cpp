#include "board_model.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t STROBE = 0x01;
constexpr uint8_t NIBBLE_HIGH =
    0x02; // control bit 1 picks the chip's high half onto the status lines
constexpr uint8_t WRITE_STROBE = 0x08;

enum : uint8_t { DATA = 0, CONTROL = 1, ADDR_LOW = 2, ADDR_HIGH = 3 };

// REG_CONTROL values that the board decodes; anything else leaves the chip deselected.
constexpr uint8_t CHIP_WRITE = 0x50;
constexpr uint8_t CHIP_READ = 0x90;

} // namespace

SimBoard::SimBoard(const BoardSettings &settings) : settings_(settings) {
    chip_.fill(0xFF); // an erased chip
}

uint16_t SimBoard::LatchedAddress() const {
    return static_cast<uint16_t>(((registers_[ADDR_HIGH] & 0x07) << 8) | registers_[ADDR_LOW]);
}

void SimBoard::Out(uint64_t nowUs, uint16_t port, uint8_t value) {
    if (settings_.fault == BoardFault::NoBoard)
        return;
    if (port == SIM_DATA_PORT) {
        dataPort_ = value;
    } else if (port == SIM_CONTROL_PORT) {
        const bool rising = !(controlPort_ & STROBE) && (value & STROBE);
        controlPort_ = value;
        if (rising)
            Load(nowUs, value);
    }
}

void SimBoard::Load(uint64_t nowUs, uint8_t select) {
    const uint8_t reg = (select >> 1) & 3;
    const uint8_t before = registers_[reg];
    registers_[reg] = dataPort_;
    // The chip takes a byte on the rising edge of its write strobe while the
    // board holds it in write mode.
    const bool strobeRises =
        reg == ADDR_HIGH && !(before & WRITE_STROBE) && (dataPort_ & WRITE_STROBE);
    if (!strobeRises || registers_[CONTROL] != CHIP_WRITE)
        return;
    if (settings_.fault == BoardFault::IgnoresWrites)
        return;
    if (nowUs < busyUntilUs_) { // still in the previous byte's write cycle
        ++lost_;
        return;
    }
    uint8_t byte = registers_[DATA];
    if (settings_.fault == BoardFault::StuckDataBit) {
        const uint8_t bit = static_cast<uint8_t>(1u << (settings_.stuckBit & 7));
        byte = settings_.stuckHigh ? (byte | bit) : (byte & ~bit);
    }
    chip_[LatchedAddress()] = byte;
    lastProgrammed_ = byte;
    busyUntilUs_ = nowUs + settings_.writeCycleUs;
    ++programmed_;
}

uint8_t SimBoard::ChipOutput(uint64_t nowUs) const {
    if (registers_[CONTROL] != CHIP_READ)
        return 0xFF; // outputs off: the lines float high
    if (nowUs < busyUntilUs_) {
        // During its write cycle the chip answers with bit 7 of the byte being
        // written inverted, never with the new byte.
        return static_cast<uint8_t>((chip_[LatchedAddress()] & 0x7F) | (~lastProgrammed_ & 0x80));
    }
    uint8_t byte = chip_[LatchedAddress()];
    if (settings_.fault == BoardFault::StuckDataBit) {
        const uint8_t bit = static_cast<uint8_t>(1u << (settings_.stuckBit & 7));
        byte = settings_.stuckHigh ? (byte | bit) : (byte & ~bit);
    }
    return byte;
}

uint8_t SimBoard::Noise() {
    // xorshift: the unwired status bits 0-3 show whatever the port reads there.
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return static_cast<uint8_t>(noise_ & 0x0F);
}

uint8_t SimBoard::In(uint64_t nowUs, uint16_t port) {
    if (port != SIM_STATUS_PORT)
        return 0xFF;
    if (settings_.fault == BoardFault::NoBoard)
        return static_cast<uint8_t>(0xF0 | Noise());
    const uint8_t byte = ChipOutput(nowUs);
    const uint8_t half =
        (controlPort_ & NIBBLE_HIGH) ? (byte & 0xF0) : static_cast<uint8_t>(byte << 4);
    return static_cast<uint8_t>(half | Noise());
}

bool SimBoard::LoadChip(const std::string &path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary); // UTF-8 on Windows too
    if (!in)
        return false;
    ChipImage image;
    in.read(reinterpret_cast<char *>(image.data()), image.size());
    if (in.gcount() != static_cast<std::streamsize>(image.size()) || in.peek() != EOF)
        return false;
    chip_ = image;
    return true;
}

bool SimBoard::SaveChip(const std::string &path) const {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(chip_.data()), chip_.size());
    return static_cast<bool>(out.flush());
}
