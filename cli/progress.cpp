#include "cli/progress.h"

#include "cli/messages.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr uint64_t REDRAW_US = 100000; // 10 times a second
constexpr int BAR_WIDTH = 16;          // so that the longest line fits in 79 columns
constexpr size_t LABEL_WIDTH = 10;     // the longest label of both languages

// "12.3 s" up to 999.9 s, then "34m08s", "11h22m" and ">99h": the progress
// line keeps one form, so its width does not jump, and no value makes it wrap.
std::string FormatTenths(double s) {
    const auto whole = static_cast<unsigned long long>(s);
    char seconds[8];
    std::snprintf(seconds, sizeof seconds, "%02llu", whole % 60);
    char minutes[8];
    std::snprintf(minutes, sizeof minutes, "%02llu", whole / 60 % 60);
    if (s < 999.95)
        return Say(Msg::Seconds, DecimalText(s, 1));
    if (whole < 100 * 60)
        return Say(Msg::MinutesSeconds, whole / 60, std::string(seconds));
    if (whole < 100 * 3600)
        return Say(Msg::HoursMinutes, whole / 3600, std::string(minutes));
    return Say(Msg::OverHours);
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

namespace {

std::string LineWithBar(const std::string &label, uint32_t done, uint32_t total, uint64_t elapsedUs,
                        uint64_t phaseUs, int barWidth) {
    const double fraction = total ? static_cast<double>(done) / total : 1.0;
    const int filled = static_cast<int>(fraction * barWidth);
    std::string line = label;
    PadTo(line, LABEL_WIDTH);
    line += " [";
    line += std::string(static_cast<size_t>(filled), '#');
    line += std::string(static_cast<size_t>(barWidth - filled), '.');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "] %3d%%  ", static_cast<int>(fraction * 100));
    line += numbers + Say(Msg::ProgressBytes, done, total) + "  ";
    line += FormatTenths(static_cast<double>(elapsedUs) / 1e6);
    if (done > 0 && done < total)
        line += ", " + Say(Msg::TimeLeft, FormatTenths(static_cast<double>(phaseUs) / 1e6 / done *
                                                       (total - done)));
    return line;
}

} // namespace

std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs, uint64_t phaseUs, size_t width) {
    std::string line = LineWithBar(label, done, total, elapsedUs, phaseUs, BAR_WIDTH);
    const size_t now = Width(line);
    if (now <= width)
        return line;
    const int bar = now - width >= BAR_WIDTH ? 0 : BAR_WIDTH - static_cast<int>(now - width);
    return CutLine(LineWithBar(label, done, total, elapsedUs, phaseUs, bar), width);
}

std::string CutLine(const std::string &line, size_t width) {
    size_t seen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            continue;
        if (seen++ == width)
            return line.substr(0, i);
    }
    return line;
}

size_t LineWidth(const std::string &line) {
    return Width(line);
}

void ProgressBar::Start(uint64_t nowUs) {
    startUs_ = phaseStartUs_ = lastUpdateUs_ = nowUs;
}

void ProgressBar::Update(const std::string &label, uint32_t done, uint32_t total, uint64_t nowUs) {
    if (!enabled_)
        return;
    const bool newPhase = label_ != label;
    if (newPhase) {
        Finish();
        label_ = label;
        // The phase began when the one before it ended: its first byte counts.
        phaseStartUs_ = lastUpdateUs_;
    }
    done_ = done;
    total_ = total;
    lastUpdateUs_ = nowUs;
    drawnLast_ = false;
    if (newPhase || done == total || nowUs - lastDrawUs_ >= REDRAW_US)
        Draw();
}

void ProgressBar::Draw() {
    std::string line = ProgressLine(label_, done_, total_, lastUpdateUs_ - startUs_,
                                    lastUpdateUs_ - phaseStartUs_, width_);
    // Spaces over what a longer line before it left behind.
    PadTo(line, width_);
    out_ << '\r' << line << std::flush;
    open_ = drawnLast_ = true;
    lastDrawUs_ = lastUpdateUs_;
}

void ProgressBar::Finish() {
    if (!open_)
        return;
    // The line ends on the last byte done, as the summary or the stop counts it.
    if (!drawnLast_)
        Draw();
    out_ << '\n' << std::flush;
    open_ = false;
}
