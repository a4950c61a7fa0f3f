// The test doubles behind the driver's seams (Port and Clock).
//
// RecordingPort is a spy: it records every port access and every wait, in order,
// at the port numbers of a base (LPT1 unless set). Reads are answered from a
// script of status values while one is queued, and otherwise by the SimBoard
// attached to it (or 0xFF with none). Its clock is fake: it moves with the waits
// and by a microsecond with every port access (about what an ISA port access
// takes), and by a stall the board saw, so the simulated chip's write cycle runs
// on the delays the driver asks for, and polling a chip that never finishes
// still ends. A sleep ends exactly at its deadline.
#pragma once

#include "driver/clock.h"
#include "driver/port.h"
#include "sim/board_model.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct PortEvent {
    enum Kind : uint8_t { Write, Read, Wait } kind;
    uint16_t port;  // 0 for a wait
    uint32_t value; // the byte written or read, or the wait in ms

    bool operator==(const PortEvent &o) const {
        return kind == o.kind && port == o.port && value == o.value;
    }
};

std::string Describe(const PortEvent &e);

// Shorthands for trace tables.
inline PortEvent W(uint16_t port, uint32_t value) {
    return {PortEvent::Write, port, value};
}
inline PortEvent R(uint16_t port, uint32_t value) {
    return {PortEvent::Read, port, value};
}
inline PortEvent Wait(uint32_t ms) {
    return {PortEvent::Wait, 0, ms};
}

class RecordingPort : public Port, public Clock {
  public:
    std::vector<PortEvent> events;
    std::vector<uint32_t> rawWrites; // the value as the driver passed it
    std::deque<uint8_t> statusScript;
    SimBoard *board = nullptr;
    uint16_t base = 0x378;
    uint64_t nowUs = 0;
    uint32_t accessUs = 1;

    void Clear() {
        events.clear();
        rawWrites.clear();
    }

    void WriteData(uint32_t value) override { Write(base, value); }
    void WriteControl(uint32_t value) override { Write(static_cast<uint16_t>(base + 2), value); }
    uint8_t ReadStatus() override;
    void WaitMilliseconds(uint32_t ms) override;
    uint64_t NowUs() override { return nowUs; }
    // Not recorded: a sleep moves the clock and touches no port.
    void SleepUntilUs(uint64_t deadlineUs) override {
        if (deadlineUs > nowUs)
            nowUs = deadlineUs;
    }

  private:
    void Write(uint16_t port, uint32_t value);
};

// The four accesses of one register load, as a trace table row.
std::vector<PortEvent> Load(uint8_t select, uint8_t value);

// Empty when actual equals expected, else the first difference with its step
// number: "step 6: expected write(0x37A, 0x03) but was read(0x379, 0xC8)".
std::string CompareTrace(const std::vector<PortEvent> &expected,
                         const std::vector<PortEvent> &actual);
