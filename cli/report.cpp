#include "cli/report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

std::string Format(const char *format, unsigned a, unsigned b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Ms(uint32_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", us / 1000.0);
    return text;
}

} // namespace

void PrintDifferences(std::ostream &out, const Comparison &comparison) {
    const auto &d = comparison.differences;
    for (size_t i = 0; i < d.size() && i < SHOWN_DIFFERENCES; ++i)
        out << Format("0x%04X: file %02X", d[i].address, d[i].expected)
            << Format(", chip %02X\n", d[i].chip);
    out << d.size() << " of " << comparison.compared << " bytes differ\n";
}

void PrintNotBlank(std::ostream &out, const Comparison &comparison) {
    const auto &d = comparison.differences;
    for (size_t i = 0; i < d.size() && i < SHOWN_DIFFERENCES; ++i)
        out << Format("0x%04X: chip %02X\n", d[i].address, d[i].chip);
    out << d.size() << " of " << comparison.compared << " bytes are not 0xFF\n";
}

std::string FormatDuration(uint64_t us) {
    char text[32];
    if (us >= 1000000)
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(us) / 1e6);
    else // a read of the whole chip takes a few milliseconds
        std::snprintf(text, sizeof text, us >= 10000 ? "%.0f ms" : "%.1f ms",
                      static_cast<double>(us) / 1e3);
    return text;
}

std::string BusySummary(const PollRecord &polled) {
    if (polled.busyUs.empty())
        return std::string();
    std::vector<uint32_t> sorted = polled.busyUs;
    std::sort(sorted.begin(), sorted.end());
    std::string line = "busy per byte min " + Ms(sorted.front()) + ", median " +
                       Ms(sorted[sorted.size() / 2]) + ", max " + Ms(sorted.back());
    if (polled.timedOut > 0)
        line += ", " + std::to_string(polled.timedOut) + " not done within the delay";
    return line;
}

std::string BlockAddress(uint32_t address) {
    return Format("0x%03X", address);
}
