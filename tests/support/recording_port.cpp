#include "recording_port.h"

#include "driver/port_io.h"

#include <cstdio>

RecordingPort TestPort;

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

extern "C" void PORT_API Out32(short port, short data) {
    const auto p = static_cast<uint16_t>(port);
    const auto v = static_cast<uint8_t>(data);
    TestPort.events.push_back(W(p, v));
    TestPort.rawWrites.push_back(data);
    if (TestPort.board)
        TestPort.board->Out(TestPort.nowUs, p, v);
}

extern "C" short PORT_API Inp32(short port) {
    const auto p = static_cast<uint16_t>(port);
    uint8_t v = 0xFF;
    if (!TestPort.statusScript.empty()) {
        v = TestPort.statusScript.front();
        TestPort.statusScript.pop_front();
    } else if (TestPort.board) {
        v = TestPort.board->In(TestPort.nowUs, p);
    }
    TestPort.events.push_back(R(p, v));
    return v;
}

void WaitMilliseconds(uint32_t ms) {
    TestPort.events.push_back(Wait(ms));
    TestPort.nowUs += static_cast<uint64_t>(ms) * 1000;
}
