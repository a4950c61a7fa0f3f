// A model of the programmer board with an x2816 chip (or a 6116 static RAM) in
// its socket, driven by the same port accesses as the real board. Portable: the
// Windows DLL that stands in for inpout32.dll and the host tests both wrap it.
#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class BoardFault : uint8_t {
    None,
    NoBoard,      // nothing on the port: the status lines float high
    StuckDataBit, // one chip data line held at a fixed level, on writes and reads
    IgnoresWrites // the chip never takes a programmed byte
};

// Two chip address lines shorted: each reads as the AND of the two.
struct AddressShort {
    uint8_t a, b; // lines 0-10
};

// One bit of one cell that holds a fixed level.
struct CellFault {
    uint16_t address;
    uint8_t bit;
    bool high;
};

// A pause the board sees before one byte load (a fall of /WE in write mode):
// a preemption of the program in the middle of a page.
struct LoadStall {
    uint32_t load; // the load it comes before, counted from 1 since the board started
    uint32_t us;
};

struct BoardSettings {
    // How long the chip stays busy after a programmed byte. The program's default
    // delay of 10 ms is above it; a shorter delay loses bytes.
    uint32_t writeCycleUs = 5000;
    BoardFault fault = BoardFault::None;
    uint8_t stuckBit = 0;   // StuckDataBit: which data line, 0-7
    bool stuckHigh = false; // StuckDataBit: the level it is held at

    // The part in the socket.
    bool dataPolling = true; // false: the outputs float (0xFF) during the write cycle
    bool sdp = false;        // software data protection: the lock and unlock sequences
    bool ram = false;        // a static RAM: every write takes at once, no write cycle
    // Page mode (0: none): loads of one page within the byte-load window of
    // each other, fall to fall of /WE, are programmed together in one write
    // cycle, which starts when the window runs out. The page address is the
    // last load's, as in the family that latches it from every load.
    uint32_t pageSize = 0;
    uint32_t byteLoadWindowUs = 0;

    // Faults that may come together with the one above.
    bool protectedAtStart = false;            // SDP on when the run starts (sets sdp)
    uint8_t dataLow = 0, dataHigh = 0;        // more data lines held low or high, as masks
    uint16_t addressLow = 0, addressHigh = 0; // chip address lines held, as masks
    std::vector<AddressShort> addressShorts{};
    std::vector<CellFault> cellFaults{};
    std::vector<LoadStall> stalls{};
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

    // The chip as a raw 2048-byte file. Load fails unless the file holds
    // exactly that, and leaves the chip as it was; a failed save says the
    // system's words.
    Status LoadChip(const std::string &path);
    Status SaveChip(const std::string &path) const;

    // Board state as the tests inspect it.
    uint8_t Register(uint8_t select) const { return registers_[(select >> 1) & 3]; }
    uint16_t LatchedAddress() const;
    uint32_t BytesProgrammed() const { return programmed_; }
    uint32_t WritesLost() const { return lost_; }
    bool Protected() const { return protected_; }
    uint32_t ByteLoads() const { return loads_; }
    // The pause of a stall the last access came after, once: the caller's clock
    // moves on by it (a fake clock jumps, a real one waits), so the program
    // sees the pause the board saw. 0 when none is owed.
    uint32_t TakeStallUs() {
        const uint32_t us = stallOwedUs_;
        stallOwedUs_ = 0;
        return us;
    }

  private:
    void Load(uint64_t nowUs, uint8_t select);
    void Program(uint64_t nowUs, uint16_t address, uint8_t byte);
    // True when the write was an SDP command byte or was dropped by the protection.
    bool Protection(uint64_t nowUs, uint16_t address, uint8_t byte);
    uint16_t ChipAddress() const; // the latched address as the chip's pins see it
    uint8_t DataLines(uint8_t byte) const;
    uint8_t Cell(uint16_t address) const;
    uint8_t ChipOutput(uint64_t nowUs) const;
    uint8_t Noise();
    // The board's time for an access at nowUs: never before a stall's end.
    uint64_t BoardTime(uint64_t nowUs) const { return nowUs < stallEndUs_ ? stallEndUs_ : nowUs; }
    // A fall of /WE in write mode; returns its time, after any stall before it.
    uint64_t ByteLoadStarts(uint64_t nowUs);
    // Page mode: starts the write cycle of the page once its window has run out.
    void SettlePage(uint64_t nowUs);
    // Page mode: the fall of /WE starts a load and its window, the rise takes the byte.
    void PageLoadStarts(uint64_t fallUs);
    void LoadIntoPage(uint64_t riseUs, uint16_t address, uint8_t byte);
    // Page mode: true when the byte completed an SDP command (the page is then
    // emptied, the command's own bytes never reach the cells).
    bool PageCommand(uint16_t address, uint8_t byte);

    struct SdpWrite {
        uint16_t address;
        uint8_t value;
        uint8_t before; // the cell's byte before it
    };

    // Keeps the write for the command sequences; the length of the command it
    // completes, 0 for none.
    size_t RememberWrite(const SdpWrite &write);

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
    bool protected_ = false;
    uint64_t prefixUntilUs_ = 0;    // the lock sequence came: a byte until then is taken
    std::vector<SdpWrite> history_; // the last writes, for the command sequences
    // Byte loads and stalls.
    uint32_t loads_ = 0;
    uint16_t fallAddress_ = 0; // the address the chip latched at it
    uint64_t stallEndUs_ = 0;
    uint32_t stallOwedUs_ = 0;
    // Page mode: the page latch while loading.
    bool loading_ = false;
    bool pageWritable_ = true; // false: loaded while protected, the cells stay
    uint16_t pageBase_ = 0;
    uint64_t lastLoadUs_ = 0; // the last load's fall of /WE
    uint64_t lastRiseUs_ = 0;
    bool weLow_ = false;          // a load under way: its fall taken, its rise to come
    std::vector<int16_t> page_{}; // per offset the loaded byte, or -1
};

// One port access as the trace of the simulated board logs it, with its line
// end: `<us since the port opened> <W|R> <port> <value>`, hexadecimal port
// and value ("1250 W 378 5A").
std::string AccessTraceLine(uint64_t us, char direction, uint16_t port, uint8_t value);
