// A model of the programmer board with an x2816 chip in its socket, driven by
// the same port accesses as the real board. Portable: the Windows DLL that
// stands in for inpout32.dll and the host tests both wrap it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class BoardFault : uint8_t {
    None,
    NoBoard,      // nothing on the port: the status lines float high
    StuckDataBit, // one chip data line held at a fixed level, on writes and reads
    IgnoresWrites // the chip never takes a programmed byte
};

struct BoardSettings {
    // How long the chip stays busy after a programmed byte. The program's default
    // delay of 10 ms is above it; a shorter delay loses bytes.
    uint32_t writeCycleUs = 5000;
    BoardFault fault = BoardFault::None;
    uint8_t stuckBit = 0;   // StuckDataBit: which data line, 0-7
    bool stuckHigh = false; // StuckDataBit: the level it is held at
};

// The model keeps its own copy of the board's constants, apart from driver/, so
// that a test shows when the driver and the board disagree.
constexpr uint16_t SIM_DATA_PORT = 0x378; // LPT1, where the port library reaches the board
constexpr uint16_t SIM_STATUS_PORT = 0x379;
constexpr uint16_t SIM_CONTROL_PORT = 0x37A;
constexpr uint32_t SIM_CHIP_SIZE = 0x800;
using ChipImage = std::array<uint8_t, SIM_CHIP_SIZE>;

class SimBoard {
  public:
    explicit SimBoard(const BoardSettings &settings = {});

    // One port access at time nowUs (microseconds on any clock that only moves forward).
    void Out(uint64_t nowUs, uint16_t port, uint8_t value);
    uint8_t In(uint64_t nowUs, uint16_t port);

    ChipImage &Chip() { return chip_; }
    const BoardSettings &Settings() const { return settings_; }

    // The chip as a raw 2048-byte file. Load fails (false) unless the file holds exactly that.
    bool LoadChip(const std::string &path);
    bool SaveChip(const std::string &path) const;

    // Board state as the tests inspect it.
    uint8_t Register(uint8_t select) const { return registers_[(select >> 1) & 3]; }
    uint16_t LatchedAddress() const;
    uint32_t BytesProgrammed() const { return programmed_; }
    uint32_t WritesLost() const { return lost_; }

  private:
    void Load(uint64_t nowUs, uint8_t select);
    uint8_t ChipOutput(uint64_t nowUs) const;
    uint8_t Noise();

    BoardSettings settings_;
    ChipImage chip_;
    std::array<uint8_t, 4> registers_{}; // REG_DATA, REG_CONTROL, REG_ADDR_LOW, REG_ADDR_HIGH
    uint8_t dataPort_ = 0;
    uint8_t controlPort_ = 0;
    uint64_t busyUntilUs_ = 0;
    uint8_t lastProgrammed_ = 0;
    uint32_t programmed_ = 0;
    uint32_t lost_ = 0;
    uint32_t noise_ = 0x2816u;
};
