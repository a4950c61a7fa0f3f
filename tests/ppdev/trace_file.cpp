/*
 * Turns a trace file's lines into port events for step-by-step comparison, and filters waits out
 * of an event list so that only accesses are compared.
 */
#include "tests/ppdev/trace_file.h"

#include "tests/support/child_process.h"
#include "tests/support/wire_decoder.h"

#include <cstdio>

std::vector<PortEvent> ReadTraceFile(const std::string &path, std::vector<std::string> *notes) {
    std::vector<PortEvent> events;
    for (const std::string &line : ReadLines(path)) {
        if (!line.empty() && line[0] == '#') {
            if (notes)
                notes->push_back(line);
            continue;
        }
        const std::optional<wire::PortAccess> a = wire::ParseTraceLine(line);
        // A line that parses as some other kind also becomes the port 0 read, so it holds its
        // place in the order instead of vanishing unnoticed.
        if (a && (a->kind == 'W' || a->kind == 'R'))
            events.push_back(a->kind == 'W' ? W(a->port, a->value) : R(a->port, a->value));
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
