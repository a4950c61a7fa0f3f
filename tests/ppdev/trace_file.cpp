/*
 * Turns trace text into port events that can be compared in order; a second pass strips the waits
 * from a recorded list.
 */
#include "tests/ppdev/trace_file.h"

#include "tests/support/child_process.h"

#include <cstdio>

std::vector<PortEvent> ReadTraceFile(const std::string &path, std::vector<std::string> *notes) {
    std::vector<PortEvent> events;
    for (const std::string &line : ReadLines(path)) {
        if (!line.empty() && line[0] == '#') {
            if (notes)
                notes->push_back(line);
            continue;
        }
        unsigned long long us = 0;
        char kind = 0;
        unsigned port = 0, value = 0;
        // All four fields must parse, the last two as hex: "12 W 378 C0" becomes W(0x378, 0xC0).
        // The time only has to be there and is dropped. An empty line fails here too.
        if (std::sscanf(line.c_str(), "%llu %c %x %x", &us, &kind, &port, &value) == 4 &&
            (kind == 'W' || kind == 'R'))
            events.push_back(kind == 'W' ? W(static_cast<uint16_t>(port), value)
                                         : R(static_cast<uint16_t>(port), value));
        else
            events.push_back(R(0, 0));
    }
    return events;
}

std::vector<PortEvent> Accesses(const std::vector<PortEvent> &events) {
    std::vector<PortEvent> accesses;
    for (const PortEvent &e : events)
        if (e.kind != PortEvent::Wait)
            accesses.push_back(e);
    return accesses;
}
