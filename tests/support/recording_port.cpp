/*
 * Records port accesses and waits in call order while moving a fake clock, and builds and compares
 * such traces for the tests. An access is logged and shown to the attached board at the clock's
 * present time, and only then moves the clock. A wait is logged and moves the clock without
 * calling the board, which learns of the passed time at its next access. CompareTrace turns two
 * logs into one line of text, empty when they match.
 */
#include "recording_port.h"

#include <cstdio>

std::string Describe(const PortEvent &e) {
    char text[48];
    switch (e.kind) {
    case PortEvent::Write:
        std::snprintf(text, sizeof text, "write(0x%03X, 0x%02X)", e.port, e.value);
        break;
    case PortEvent::Read:
        std::snprintf(text, sizeof text, "read(0x%03X, 0x%02X)", e.port, e.value);
        break;
    case PortEvent::Wait:
        std::snprintf(text, sizeof text, "wait(%u ms)", e.value);
        break;
    }
    return text;
}

std::vector<PortEvent> Load(uint8_t select, uint8_t value) {
    return {W(0x378, value), W(0x37A, select), W(0x37A, select | 1u), W(0x37A, select)};
}

std::string CompareTrace(const std::vector<PortEvent> &expected,
                         const std::vector<PortEvent> &actual) {
    // The common length is compared first, so a differing step is reported ahead of a missing or
    // surplus one.
    const size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < n; ++i) {
        if (!(expected[i] == actual[i]))
            return "step " + std::to_string(i + 1) + ": expected " + Describe(expected[i]) +
                   " but was " + Describe(actual[i]);
    }
    if (expected.size() > n)
        return "step " + std::to_string(n + 1) + ": expected " + Describe(expected[n]) +
               " but the trace ended";
    if (actual.size() > n)
        return "step " + std::to_string(n + 1) + ": expected the end but was " +
               Describe(actual[n]);
    return {};
}

void RecordingPort::Write(uint16_t port, uint32_t value) {
    // The log and the board get the low byte, while rawWrites keeps the full value: 0x1FF is
    // logged as 0xFF.
    const auto v = static_cast<uint8_t>(value);
    events.push_back(W(port, v));
    rawWrites.push_back(value);
    if (board) // the model answers at LPT1's port numbers
        board->Out(nowUs, static_cast<uint16_t>(0x378 + (port - base)), v);
    nowUs += accessUs;
    if (board) // a stall the board saw: the access took that long
        nowUs += board->TakeStallUs();
}

uint8_t RecordingPort::ReadStatus() {
    uint8_t v = 0xFF;
    // A queued value wins over the board, which is then not asked at all.
    if (!statusScript.empty()) {
        v = statusScript.front();
        statusScript.pop_front();
    } else if (board) {
        v = board->In(nowUs, 0x379);
    }
    events.push_back(R(static_cast<uint16_t>(base + 1), v));
    nowUs += accessUs;
    return v;
}

void RecordingPort::WaitMilliseconds(uint32_t ms) {
    events.push_back(Wait(ms));
    nowUs += static_cast<uint64_t>(ms) * 1000;
}
