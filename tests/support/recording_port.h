// The test doubles behind the driver's port seam (Out32, Inp32, WaitMilliseconds).
//
// RecordingPort is a spy: it records every port access and every wait, in order.
// Reads are answered from a script of status values while one is queued, and
// otherwise by the SimBoard attached to it (or 0xFF with none). A fake clock
// moves only with the waits, so the simulated chip's write cycle runs on the
// delays the driver asks for.
#pragma once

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

struct RecordingPort {
    std::vector<PortEvent> events;
    std::vector<short> rawWrites; // the data argument as the driver passed it
    std::deque<uint8_t> statusScript;
    SimBoard *board = nullptr;
    uint64_t nowUs = 0;

    void Clear() {
        events.clear();
        rawWrites.clear();
    }
};

// The one port the driver reaches in the test programs.
extern RecordingPort TestPort;

// The four accesses of one register load, as a trace table row.
std::vector<PortEvent> Load(uint8_t select, uint8_t value);

// Empty when actual equals expected, else the first difference with its step
// number: "step 6: expected write(0x37A, 0x03) but was read(0x379, 0xC8)".
std::string CompareTrace(const std::vector<PortEvent> &expected,
                         const std::vector<PortEvent> &actual);
