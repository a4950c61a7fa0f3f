// The programmer board as the parallel port sees it: three port registers, four
// write-only 8-bit board registers loaded through them, and the chip address
// counter. The one block of the board's constants.
#pragma once

#include "driver/port.h"

#include <cstdint>

// A parallel port's three registers from its base: data, status, control.
constexpr uint16_t STATUS_OFFSET = 1;
constexpr uint16_t CONTROL_OFFSET = 2;

// LPT1's register block, where the dialog's port library reaches the board. Other
// adapters put the same three registers at a base of their own.
constexpr uint16_t DATA_PORT = 0x378; // written only: the value for a board register
constexpr uint16_t STATUS_PORT =
    DATA_PORT + STATUS_OFFSET; // read only: bits 4-7 carry half a chip byte
constexpr uint16_t CONTROL_PORT =
    DATA_PORT + CONTROL_OFFSET; // written only: register select, strobe, nibble select

// Bit 0 of CONTROL_PORT: set for exactly one write to load the selected register.
constexpr uint8_t STROBE_BIT = 0x01;

// Select values of the board registers (CONTROL_PORT bits 1-2, strobe clear).
enum BoardRegister : uint8_t {
    REG_DATA = 0,      // the byte to be programmed
    REG_CONTROL = 2,   // the chip's control state: CTRL_IDLE, CTRL_WRITE or CTRL_READ
    REG_ADDR_LOW = 4,  // address bits 0-7
    REG_ADDR_HIGH = 6, // bits 0-2: address bits 8-10; bit 3: WRITE_STROBE_BIT
};

// Values of REG_CONTROL.
constexpr uint8_t CTRL_IDLE = 0xC0;  // rest state between bytes
constexpr uint8_t CTRL_WRITE = 0x50; // while one byte is programmed
constexpr uint8_t CTRL_READ = 0x90;  // while one byte is read

// Bit 3 of REG_ADDR_HIGH: the chip's write strobe, active low.
constexpr uint8_t WRITE_STROBE_BIT = 0x08;

// Written straight to CONTROL_PORT before each half of a chip byte is read.
constexpr uint8_t NIBBLE_LOW_SELECT = 0x00;
constexpr uint8_t NIBBLE_HIGH_SELECT = 0x02;

// The driver's record of the address on the board; the registers cannot be read back.
// The high byte is not limited to 3 bits: it is 8 right after the chip's last byte.
struct ChipAddress {
    uint8_t low;  // address bits 0-7
    uint8_t high; // address bits 8 and up

    uint32_t Value() const { return static_cast<uint32_t>(high) << 8 | low; }
};

// The register layer: the only code that reaches the port.
class BoardRegisters {
  public:
    explicit BoardRegisters(Port &port) : port_(port) {}

    // The address the board's registers hold, as the driver last loaded them.
    ChipAddress Address() const { return address_; }
    // Takes address as the registers' without loading them: for a caller that
    // knows the board holds it already (tests start the counter anywhere).
    void AssumeAddress(ChipAddress address) { address_ = address; }

    // Loads one board register with the low 8 bits of value: four port writes.
    void LatchWrite(BoardRegister reg, uint32_t value);
    // Puts the board into its idle state and the counter to address 0.
    void ProgrammerInit();
    // Loads both address registers with address (below CHIP_SIZE), the chip's
    // write strobe high.
    void LoadAddress(uint32_t address);
    // Steps the counter and loads the address registers to match.
    void AdvanceAddress();
    // Loads REG_ADDR_LOW alone with low: a move within one 256-byte block,
    // where the high register already holds the address's high byte.
    void LoadAddressLow(uint8_t low);
    // Selects one half of the chip's byte and reads it: status bits 4-7, the
    // rest cleared (bits 0-3 are not wired).
    uint8_t ReadHalf(uint8_t nibbleSelect);
    // Whether an access has failed so far (Port::Failure).
    bool PortFailed() const { return !port_.Failure().empty(); }

  private:
    Port &port_;
    ChipAddress address_ = {0, 0};
};
