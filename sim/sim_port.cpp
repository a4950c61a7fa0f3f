#include "sim_port.h"

#include <filesystem>
#include <fstream>

SimPort::SimPort(Clock &clock, const BoardSettings &settings, std::string chipPath, ChipSaver save)
    : clock_(clock), startUs_(clock.NowUs()), board_(settings), chipPath_(std::move(chipPath)),
      save_(std::move(save)) {
    if (settings.ram)
        return;
    if (board_.LoadChip(chipPath_).Ok()) {
        fileUsable_ = true;
        return;
    }
    std::ifstream probe(std::filesystem::u8path(chipPath_), std::ios::binary);
    if (probe) {
        problem_ = ChipFileProblem::NotAChipFile; // left alone
        return;
    }
    fileUsable_ = Save().Ok(); // a new, erased chip
    if (!fileUsable_)
        problem_ = ChipFileProblem::CannotCreate;
}

SimPort::~SimPort() {
    (void)Flush(); // the tool asked already (Close); a test that did not has nothing to tell
    if (trace_)
        std::fclose(trace_);
}

Status SimPort::OpenTrace(const std::string &path) {
    if (trace_)
        std::fclose(trace_);
    trace_ = std::fopen(path.c_str(), "w");
    if (!trace_)
        return Fail{"cannot be created"};
    return {};
}

void SimPort::Trace(uint64_t nowUs, char direction, uint16_t port, uint8_t value) {
    if (!trace_)
        return;
    const std::string line = AccessTraceLine(nowUs - startUs_, direction, port, value);
    std::fwrite(line.data(), 1, line.size(), trace_);
    // Read while the tool runs: each line whole and at once. (Line buffering
    // would do on glibc, but the Windows C runtime takes it for full buffering.)
    std::fflush(trace_);
}

Status SimPort::Flush() {
    if (!fileUsable_) { // a RAM has no file to keep
        if (problem_ != ChipFileProblem::None)
            return Fail{"the chip file is not used"};
        return {};
    }
    if (board_.BytesProgrammed() == savedAt_)
        return {};
    if (const Status saved = Save(); !saved)
        return saved;
    savedAt_ = board_.BytesProgrammed();
    return {};
}

Status SimPort::Save() {
    return save_ ? save_(chipPath_, board_.Chip()) : board_.SaveChip(chipPath_);
}

bool SimPort::Reaches() {
    if (accessesLeft_ == 0) {
        failure_ = failureText_;
        return false;
    }
    if (accessesLeft_ != UINT64_MAX)
        --accessesLeft_;
    return true;
}

void SimPort::WriteData(uint32_t value) {
    if (!Reaches())
        return;
    const uint64_t now = clock_.NowUs();
    Trace(now, 'W', SIM_DATA_PORT, static_cast<uint8_t>(value));
    board_.Out(now, SIM_DATA_PORT, static_cast<uint8_t>(value));
}

void SimPort::WriteControl(uint32_t value) {
    if (!Reaches())
        return;
    const uint64_t now = clock_.NowUs();
    Trace(now, 'W', SIM_CONTROL_PORT, static_cast<uint8_t>(value));
    board_.Out(now, SIM_CONTROL_PORT, static_cast<uint8_t>(value));
    // A stall the board saw is one the program sees: the access takes that long.
    if (const uint32_t stallUs = board_.TakeStallUs())
        clock_.SleepUntilUs(now + stallUs);
}

uint8_t SimPort::ReadStatus() {
    if (!Reaches())
        return 0xFF;
    const uint64_t now = clock_.NowUs();
    const uint8_t value = board_.In(now, SIM_STATUS_PORT);
    Trace(now, 'R', SIM_STATUS_PORT, value);
    return value;
}
