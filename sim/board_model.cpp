#include "board_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

constexpr uint16_t ADDRESS_MASK = SIM_CHIP_SIZE - 1;

// The software data protection commands on 11 address lines (0x5555 and
// 0x2AAA of the larger parts become 0x555 and 0x2AA).
struct Command {
    uint16_t address;
    uint8_t value;
};
constexpr Command LOCK[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xA0}};
constexpr Command UNLOCK[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80},
                              {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};
constexpr size_t LONGEST_COMMAND = 6;
// A byte that follows the lock sequence within the byte-load time is written
// with it; after that the write cycle starts.
constexpr uint64_t BYTE_LOAD_US = 150;

} // namespace

SimBoard::SimBoard(const BoardSettings &settings) : settings_(settings) {
    page_.assign(settings_.pageSize, -1);
    if (settings_.protectedAtStart)
        settings_.sdp = true;
    protected_ = settings_.protectedAtStart;
    if (settings_.ram) {
        // A static RAM powers up with whatever its cells settle to.
        for (uint8_t &b : chip_) {
            const uint8_t high = Noise();
            b = static_cast<uint8_t>(high << 4 | Noise());
        }
    } else {
        chip_.fill(0xFF); // an erased chip
    }
}

uint16_t SimBoard::LatchedAddress() const {
    return static_cast<uint16_t>(((registers_[ADDR_HIGH] & 0x07) << 8) | registers_[ADDR_LOW]);
}

void SimBoard::Out(uint64_t nowUs, uint16_t port, uint8_t value) {
    if (settings_.fault == BoardFault::NoBoard)
        return;
    nowUs = BoardTime(nowUs);
    SettlePage(nowUs);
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
    const bool strobeFalls =
        reg == ADDR_HIGH && (before & WRITE_STROBE) && !(dataPort_ & WRITE_STROBE);
    if (registers_[CONTROL] != CHIP_WRITE || settings_.fault == BoardFault::IgnoresWrites)
        return;
    if (strobeFalls) {
        // The chip latches the address on the fall and the data on the rise.
        const uint64_t fallUs = ByteLoadStarts(nowUs);
        fallAddress_ = ChipAddress();
        if (settings_.pageSize > 0)
            PageLoadStarts(fallUs);
        return;
    }
    if (!strobeRises)
        return;
    const uint8_t byte = DataLines(registers_[DATA]);
    if (settings_.pageSize > 0) {
        LoadIntoPage(nowUs, fallAddress_, byte);
        return;
    }
    const uint16_t address = ChipAddress();
    if (settings_.sdp && Protection(nowUs, address, byte))
        return;
    if (nowUs < busyUntilUs_) { // still in the previous byte's write cycle
        ++lost_;
        return;
    }
    Program(nowUs, address, byte);
}

uint64_t SimBoard::ByteLoadStarts(uint64_t nowUs) {
    ++loads_;
    for (const LoadStall &stall : settings_.stalls) {
        if (stall.load != loads_)
            continue;
        nowUs += stall.us;
        stallEndUs_ = nowUs;
        stallOwedUs_ += stall.us;
        SettlePage(nowUs);
    }
    return nowUs;
}

// The window runs from each fall of /WE; a load under way (/WE low) is
// completed first, so a cycle never starts before the last rise.
void SimBoard::SettlePage(uint64_t nowUs) {
    if (!loading_ || weLow_)
        return;
    // The window ran out at its end, not when someone looked.
    const uint64_t startUs = std::max(lastLoadUs_ + settings_.byteLoadWindowUs, lastRiseUs_);
    if (nowUs < startUs)
        return;
    loading_ = false;
    history_.clear(); // a command cut by the cycle is no command
    for (uint32_t offset = 0; offset < page_.size(); ++offset) {
        if (page_[offset] < 0)
            continue;
        if (pageWritable_) {
            chip_[pageBase_ + offset] = static_cast<uint8_t>(page_[offset]);
            ++programmed_;
        }
        page_[offset] = -1;
    }
    busyUntilUs_ = startUs + settings_.writeCycleUs;
}

void SimBoard::PageLoadStarts(uint64_t fallUs) {
    if (fallUs < busyUntilUs_) // the chip is in its write cycle and takes no load
        return;
    if (!loading_) {
        loading_ = true;
        pageWritable_ = !protected_;
    }
    lastLoadUs_ = fallUs;
    weLow_ = true;
}

void SimBoard::LoadIntoPage(uint64_t riseUs, uint16_t address, uint8_t byte) {
    if (!weLow_) { // its fall came in the write cycle
        ++lost_;
        return;
    }
    weLow_ = false;
    lastRiseUs_ = riseUs;
    lastProgrammed_ = byte;
    if (settings_.sdp && PageCommand(address, byte))
        return;
    // Every load latches the page address: earlier bytes go with the last one's page.
    pageBase_ = static_cast<uint16_t>(address & ~(settings_.pageSize - 1));
    page_[address & (settings_.pageSize - 1)] = byte;
}

// The command sequences arrive as loads of one page load (they follow each
// other within the window). A completed one empties the page latch, so its
// bytes never reach the cells, and starts the window again: after the lock
// sequence the bytes loaded within it are written, protection or not.
bool SimBoard::PageCommand(uint16_t address, uint8_t byte) {
    const size_t n = RememberWrite({address, byte, 0});
    if (n == 0)
        return false;
    protected_ = n == std::size(LOCK);
    history_.clear();
    for (int16_t &b : page_)
        b = -1;
    pageWritable_ = true;
    return true;
}

void SimBoard::Program(uint64_t nowUs, uint16_t address, uint8_t byte) {
    chip_[address] = byte;
    lastProgrammed_ = byte;
    busyUntilUs_ = settings_.ram ? nowUs : nowUs + settings_.writeCycleUs;
    ++programmed_;
}

// The chip decodes the command sequences from every write, protected or not;
// their own bytes never reach the cells. While protected, a byte without the
// lock sequence before it starts a write cycle and changes nothing.
size_t SimBoard::RememberWrite(const SdpWrite &write) {
    history_.push_back(write);
    if (history_.size() > LONGEST_COMMAND)
        history_.erase(history_.begin());
    auto ends = [this](const Command *command, size_t n) {
        if (history_.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            const SdpWrite &w = history_[history_.size() - n + i];
            if (w.address != command[i].address || w.value != command[i].value)
                return false;
        }
        return true;
    };
    return ends(UNLOCK, std::size(UNLOCK)) ? std::size(UNLOCK)
           : ends(LOCK, std::size(LOCK))   ? std::size(LOCK)
                                           : 0;
}

bool SimBoard::Protection(uint64_t nowUs, uint16_t address, uint8_t byte) {
    const size_t n = RememberWrite({address, byte, chip_[address]});
    if (n > 0) {
        // Unprotected, the command's bytes went in as plain writes: take them back.
        for (size_t i = history_.size(); i-- > history_.size() - n;)
            chip_[history_[i].address] = history_[i].before;
        protected_ = n == std::size(LOCK);
        prefixUntilUs_ = protected_ ? nowUs + BYTE_LOAD_US : 0;
        history_.clear();
        lastProgrammed_ = byte;
        busyUntilUs_ = nowUs + settings_.writeCycleUs;
        return true;
    }
    if (!protected_)
        return false;
    if (nowUs < prefixUntilUs_) {
        prefixUntilUs_ = 0;
        Program(nowUs, address, byte);
        return true;
    }
    if (nowUs >= busyUntilUs_) {
        lastProgrammed_ = byte;
        busyUntilUs_ = nowUs + settings_.writeCycleUs;
    }
    return true;
}

uint16_t SimBoard::ChipAddress() const {
    uint16_t a = LatchedAddress();
    a = static_cast<uint16_t>(((a & ~settings_.addressLow) | settings_.addressHigh) & ADDRESS_MASK);
    for (const AddressShort &s : settings_.addressShorts) {
        const unsigned level = (a >> s.a) & (a >> s.b) & 1u;
        a = static_cast<uint16_t>(a & ~(1u << s.a) & ~(1u << s.b));
        a = static_cast<uint16_t>(a | level << s.a | level << s.b);
    }
    return a;
}

uint8_t SimBoard::DataLines(uint8_t byte) const {
    uint8_t low = settings_.dataLow, high = settings_.dataHigh;
    if (settings_.fault == BoardFault::StuckDataBit) {
        const uint8_t bit = static_cast<uint8_t>(1u << (settings_.stuckBit & 7));
        (settings_.stuckHigh ? high : low) |= bit;
    }
    return static_cast<uint8_t>((byte & ~low) | high);
}

uint8_t SimBoard::Cell(uint16_t address) const {
    uint8_t byte = chip_[address];
    for (const CellFault &f : settings_.cellFaults) {
        if (f.address != address)
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << (f.bit & 7));
        byte = f.high ? (byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    return byte;
}

uint8_t SimBoard::ChipOutput(uint64_t nowUs) const {
    if (registers_[CONTROL] != CHIP_READ)
        return 0xFF; // outputs off: the lines float high
    const uint16_t address = ChipAddress();
    // A page part answers so from its first load on: the write has begun.
    if (nowUs < busyUntilUs_ || loading_) {
        // During its write cycle a chip with DATA polling answers with bit 7 of
        // the byte being written inverted, never with the new byte; one
        // without keeps its outputs off.
        if (!settings_.dataPolling)
            return 0xFF;
        return static_cast<uint8_t>((chip_[address] & 0x7F) | (~lastProgrammed_ & 0x80));
    }
    return DataLines(Cell(address));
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
    nowUs = BoardTime(nowUs);
    SettlePage(nowUs);
    const uint8_t byte = ChipOutput(nowUs);
    const uint8_t half =
        (controlPort_ & NIBBLE_HIGH) ? (byte & 0xF0) : static_cast<uint8_t>(byte << 4);
    return static_cast<uint8_t>(half | Noise());
}

Status SimBoard::LoadChip(const std::string &path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary); // UTF-8 on Windows too
    if (!in)
        return Fail{"cannot be opened"};
    ChipImage image;
    in.read(reinterpret_cast<char *>(image.data()), image.size());
    if (in.gcount() != static_cast<std::streamsize>(image.size()) || in.peek() != EOF)
        return Fail{"not a 2048-byte chip file"};
    chip_ = image;
    return {};
}

Status SimBoard::SaveChip(const std::string &path) const {
    errno = 0;
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(chip_.data()), chip_.size());
    if (!out.flush())
        return Fail{std::string(std::strerror(errno ? errno : EIO))};
    return {};
}

std::string AccessTraceLine(uint64_t us, char direction, uint16_t port, uint8_t value) {
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%llu %c %03X %02X\n",
                                static_cast<unsigned long long>(us), direction, port, value);
    return std::string(line, static_cast<size_t>(n));
}
