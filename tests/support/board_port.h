// The tests' ports over the simulated board: the board behind the driver's
// two seams with a fake clock, and a port that hands a test's port to the
// tool, which owns what it opens.
#pragma once

#include "driver/clock.h"
#include "driver/port.h"
#include "sim/board_model.h"
#include "tests/support/wire_decoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The simulated board behind the driver's two seams, with a fake clock that
// moves a microsecond with each access, by every wait and by a stall the
// board saw; with record set, the accesses are kept.
class BoardPort : public Port, public Clock {
  public:
    explicit BoardPort(const BoardSettings &settings) : board(settings) {}

    void WriteData(uint32_t v) override { Out(0x378, v); }
    void WriteControl(uint32_t v) override { Out(0x37A, v); }
    uint8_t ReadStatus() override {
        const uint8_t v = board.In(Tick(), 0x379);
        if (record)
            accessLog.push_back({nowUs, 'R', 0x379, v});
        return v;
    }
    void WaitMilliseconds(uint32_t ms) override { nowUs += uint64_t{ms} * 1000; }
    uint64_t NowUs() override { return nowUs; }
    void SleepUntilUs(uint64_t deadlineUs) override {
        if (deadlineUs > nowUs)
            nowUs = deadlineUs;
    }

    SimBoard board;
    uint64_t nowUs = 0;
    uint64_t accesses = 0;
    // A Ctrl-C that arrives with this access (0: none).
    uint64_t interruptAt = 0;
    std::atomic<int> interrupted{0};
    bool record = false;
    std::vector<wire::PortAccess> accessLog;

  private:
    void Out(uint16_t port, uint32_t v) {
        board.Out(Tick(), port, static_cast<uint8_t>(v));
        nowUs += board.TakeStallUs();
        if (record)
            accessLog.push_back({nowUs, 'W', port, static_cast<uint8_t>(v)});
    }
    uint64_t Tick() {
        if (++accesses == interruptAt)
            interrupted = 2; // SIGINT
        return ++nowUs;
    }
};

// Another port's accesses, passed on; from access failAt on (0: never), as a
// ppdev port whose device went away, nothing reaches it and Failure says so.
// Otherwise Failure is failure's, when given.
class BorrowedPort : public Port {
  public:
    explicit BorrowedPort(Port &port, const std::function<std::string()> *failure = nullptr,
                          uint64_t failAt = 0)
        : p_(port), failure_(failure), failAt_(failAt) {}

    void WriteData(uint32_t v) override {
        if (Reaches())
            p_.WriteData(v);
    }
    void WriteControl(uint32_t v) override {
        if (Reaches())
            p_.WriteControl(v);
    }
    uint8_t ReadStatus() override { return Reaches() ? p_.ReadStatus() : 0xFF; }
    std::string Failure() const override {
        if (failAt_ != 0 && accesses_ >= failAt_)
            return "PPWDATA on /dev/parport0 failed: No such device";
        return failure_ && *failure_ ? (*failure_)() : "";
    }

  private:
    bool Reaches() { return failAt_ == 0 || ++accesses_ < failAt_; }

    Port &p_;
    const std::function<std::string()> *failure_;
    uint64_t failAt_, accesses_ = 0;
};
