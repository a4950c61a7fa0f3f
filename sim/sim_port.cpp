#include "sim_port.h"

#include <fstream>

namespace {

// The board model answers at the LPT1 port numbers.
constexpr uint16_t SIM_DATA = 0x378, SIM_STATUS = 0x379, SIM_CONTROL = 0x37A;

} // namespace

SimPort::SimPort(Clock &clock, const BoardSettings &settings, std::string chipPath)
    : clock_(clock), board_(settings), chipPath_(std::move(chipPath)) {
    if (board_.LoadChip(chipPath_)) {
        fileUsable_ = true;
        return;
    }
    std::ifstream probe(chipPath_, std::ios::binary);
    if (probe) {
        problem_ =
            chipPath_ + " is not a 2048-byte chip file: left alone, erased chip in memory only";
        return;
    }
    fileUsable_ = board_.SaveChip(chipPath_); // a new, erased chip
    if (!fileUsable_)
        problem_ = chipPath_ + " cannot be created: erased chip in memory only";
}

SimPort::~SimPort() {
    Flush();
}

bool SimPort::Flush() {
    return fileUsable_ && board_.SaveChip(chipPath_);
}

void SimPort::WriteData(uint32_t value) {
    board_.Out(clock_.NowUs(), SIM_DATA, static_cast<uint8_t>(value));
}

void SimPort::WriteControl(uint32_t value) {
    board_.Out(clock_.NowUs(), SIM_CONTROL, static_cast<uint8_t>(value));
}

uint8_t SimPort::ReadStatus() {
    return board_.In(clock_.NowUs(), SIM_STATUS);
}
