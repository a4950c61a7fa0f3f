#include "cli/progress.h"

#include "cli/messages.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr uint64_t REDRAW_US = 100000; // 10 times a second
constexpr int BAR_WIDTH = 24;
constexpr size_t LABEL_WIDTH = 10; // the longest label of both languages

// "12.3 s": the progress line keeps one form, so its width does not jump.
std::string FormatTenths(double s) {
    return Say(Msg::Seconds, DecimalText(s, 1));
}

// Characters, not bytes: the Russian labels are two bytes a letter in UTF-8.
size_t Width(const std::string &text) {
    size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

void PadTo(std::string &text, size_t width) {
    const size_t now = Width(text);
    if (now < width)
        text.append(width - now, ' ');
}

} // namespace

std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs) {
    const double fraction = total ? static_cast<double>(done) / total : 1.0;
    const int filled = static_cast<int>(fraction * BAR_WIDTH);
    std::string line = label;
    PadTo(line, LABEL_WIDTH);
    line += " [";
    line += std::string(static_cast<size_t>(filled), '#');
    line += std::string(static_cast<size_t>(BAR_WIDTH - filled), '.');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "] %3d%%  ", static_cast<int>(fraction * 100));
    line += numbers + Say(Msg::ProgressBytes, done, total) + "  ";
    const double elapsed = static_cast<double>(elapsedUs) / 1e6;
    line += FormatTenths(elapsed);
    if (done > 0 && done < total)
        line += ", " + Say(Msg::TimeLeft, FormatTenths(elapsed / done * (total - done)));
    return line;
}

void ProgressBar::Update(const std::string &label, uint32_t done, uint32_t total) {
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
    PadTo(line, 79);
    out_ << '\r' << line << std::flush;
    drawn_ = true;
    lastDrawUs_ = nowUs;
}

void ProgressBar::Finish() {
    if (drawn_)
        out_ << '\n' << std::flush;
    drawn_ = false;
}
