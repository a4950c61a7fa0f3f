#include "cli/progress.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr uint64_t REDRAW_US = 100000; // 10 times a second
constexpr int BAR_WIDTH = 24;

// "12.3 s": the progress line keeps one form, so its width does not jump.
std::string FormatTenths(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

} // namespace

std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs) {
    const double fraction = total ? static_cast<double>(done) / total : 1.0;
    const int filled = static_cast<int>(fraction * BAR_WIDTH);
    char head[64];
    std::snprintf(head, sizeof head, "%-10s [", label.c_str());
    std::string line = head;
    line += std::string(static_cast<size_t>(filled), '#');
    line += std::string(static_cast<size_t>(BAR_WIDTH - filled), '.');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "] %3d%%  %u/%u bytes  ",
                  static_cast<int>(fraction * 100), done, total);
    line += numbers;
    const double elapsed = static_cast<double>(elapsedUs) / 1e6;
    line += FormatTenths(elapsed);
    if (done > 0 && done < total)
        line += ", " + FormatTenths(elapsed / done * (total - done)) + " left";
    return line;
}

void ProgressBar::Update(const char *label, uint32_t done, uint32_t total) {
    if (!enabled_)
        return;
    const uint64_t now = clock_.NowUs();
    if (label_ != label) {
        Finish();
        label_ = label;
        startUs_ = now;
        Draw(done, total, now);
        return;
    }
    if (done == total || now - lastDrawUs_ >= REDRAW_US)
        Draw(done, total, now);
}

void ProgressBar::Draw(uint32_t done, uint32_t total, uint64_t nowUs) {
    std::string line = ProgressLine(label_, done, total, nowUs - startUs_);
    // Spaces over what a longer line before it left behind.
    if (line.size() < 79)
        line.resize(79, ' ');
    out_ << '\r' << line << std::flush;
    drawn_ = true;
    lastDrawUs_ = nowUs;
}

void ProgressBar::Finish() {
    if (drawn_)
        out_ << '\n' << std::flush;
    drawn_ = false;
}
