/*
 * Turns a growing trace file into access records, then into steps and text for test messages.
 * ReadNew reopens the file on each call and resumes at a saved byte offset, so calls on one
 * BoardTrace return successive pieces. ReadTrace uses a fresh object and so starts at byte zero.
 */
#include "tests/ui/harness/board_trace.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

namespace ui_test {

std::vector<PortAccess> BoardTrace::ReadNew() {
    // The program keeps the file open for writing while it runs.
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Nothing has changed yet, so a later call retries from the same offset.
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER start;
    start.QuadPart = static_cast<LONGLONG>(offset_);
    std::string text;
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        char chunk[65536];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            text.append(chunk, got);
    }
    CloseHandle(file);

    std::vector<PortAccess> accesses;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line[0] == '#') {
            // accessesSeen_ grows only after the loop, hence the sum: 10 from earlier calls plus 2
            // in this one gives 12.
            notes_.push_back({accessesSeen_ + accesses.size(), line});
            continue;
        }
        // A line that does not parse shows up as kind '?' and fails any comparison.
        const std::optional<PortAccess> access = wire::ParseTraceLine(line);
        accesses.push_back(access ? *access : PortAccess{0, '?', 0, 0});
    }
    // begin is just past the last newline, so an unfinished tail is read again: "ab\ncd" advances
    // by 3, to "cd".
    offset_ += begin;
    accessesSeen_ += accesses.size();
    return accesses;
}

std::vector<PortAccess> ReadTrace(const std::wstring &path) {
    return BoardTrace(path).ReadNew();
}

std::vector<PortStep> Steps(const std::vector<PortAccess> &trace) {
    std::vector<PortStep> steps;
    for (const PortAccess &a : trace)
        steps.push_back({a.kind, a.port, a.value});
    return steps;
}

std::string FormatSteps(const std::vector<PortStep> &steps) {
    if (steps.empty())
        return "(no port access)";
    constexpr size_t SHOWN = 48;
    std::ostringstream out;
    // An item needs at most 10 chars with its terminator, as a 16-bit port can take four digits.
    char item[16];
    for (size_t i = 0; i < steps.size() && i < SHOWN; ++i) {
        std::snprintf(item, sizeof item, "%c %03X %02X", steps[i].kind, steps[i].port,
                      steps[i].value);
        out << (i ? ", " : "") << item;
    }
    // 50 steps print 48, then " and 2 more".
    if (steps.size() > SHOWN)
        out << " and " << steps.size() - SHOWN << " more";
    return out.str();
}

} // namespace ui_test
