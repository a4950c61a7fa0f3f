#include "cli/progress.h"

#include "text/messages.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

constexpr uint64_t REDRAW_US = 100000; // 10 times a second
constexpr size_t BAR_MIN = 4;          // a shorter bar says nothing: the line goes without one
constexpr size_t BAR_MAX = 50;
constexpr uint32_t COUNT_MOST = 99999; // the widest count the bar makes room for

// "12.3 s" up to 999.9 s, then "34:08", "11:22 h" and "> 99 h": the progress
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

void PadTo(std::string &text, size_t width) {
    const size_t now = LineWidth(text);
    if (now < width)
        text.append(width - now, ' ');
}

// The widest time of either form, "999.9 s" or "11:22 h", however long.
size_t TimeWidth() {
    size_t widest = LineWidth(Say(Msg::OverHours));
    for (const std::string &t :
         {Say(Msg::Seconds, DecimalText(999.9, 1)), Say(Msg::MinutesSeconds, 99, "59"),
          Say(Msg::HoursMinutes, 99, "59")})
        widest = std::max(widest, LineWidth(t));
    return widest;
}

std::string Count(ProgressUnit unit, uint32_t done, uint32_t total) {
    return Say(unit == ProgressUnit::Steps ? Msg::ProgressSteps : Msg::ProgressBytes, done, total);
}

} // namespace

std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs, uint64_t phaseUs, ProgressUnit unit, size_t width) {
    const double fraction = total ? static_cast<double>(done) / total : 1.0;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    // The line without its bar at its widest: a count of five digits (the
    // board test's 20480 steps) in either unit, the longest times. The bar
    // takes the room left, with " [" and "]", the same in every phase.
    const uint32_t most = std::max(total, COUNT_MOST);
    const size_t count = std::max(LineWidth(Count(ProgressUnit::Bytes, most, most)),
                                  LineWidth(Count(ProgressUnit::Steps, most, most)));
    const size_t time = TimeWidth();
    const size_t widest = LABEL_WIDTH + 1 + LineWidth(percent) + 2 + count + 2 + time + 2 +
                          LineWidth(Say(Msg::TimeLeft, std::string(time, '0')));
    const size_t room = width > widest + 3 ? width - widest - 3 : 0;
    const size_t bar = room < BAR_MIN ? 0 : std::min(room, BAR_MAX);
    std::string line = label;
    PadTo(line, LABEL_WIDTH);
    if (bar > 0) {
        const auto filled = static_cast<size_t>(fraction * static_cast<double>(bar));
        line += " [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]";
    }
    line += std::string(" ") + percent + "  " + Count(unit, done, total) + "  ";
    line += FormatTenths(static_cast<double>(elapsedUs) / 1e6);
    if (done > 0 && done < total)
        line += ", " + Say(Msg::TimeLeft, FormatTenths(static_cast<double>(phaseUs) / 1e6 / done *
                                                       (total - done)));
    return CutLine(line, width); // a terminal too narrow even for the line without its bar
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

// Characters, not bytes: the Russian labels are two bytes a letter in UTF-8.
size_t LineWidth(const std::string &line) {
    size_t width = 0;
    for (const char c : line)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

void ProgressBar::Start(uint64_t nowUs) {
    startUs_ = phaseStartUs_ = lastUpdateUs_ = nowUs;
}

void ProgressBar::Update(const std::string &label, uint32_t done, uint32_t total, uint64_t nowUs,
                         ProgressUnit unit) {
    if (!enabled_)
        return;
    const bool newPhase = label_ != label;
    if (newPhase) {
        Finish();
        label_ = label;
        // The phase began when the one before it ended: its first byte counts.
        phaseStartUs_ = lastUpdateUs_;
    }
    unit_ = unit;
    done_ = done;
    total_ = total;
    lastUpdateUs_ = nowUs;
    drawnLast_ = false;
    if (newPhase || done == total || nowUs - lastDrawUs_ >= REDRAW_US)
        Draw();
}

void ProgressBar::Draw() {
    std::string line = ProgressLine(label_, done_, total_, lastUpdateUs_ - startUs_,
                                    lastUpdateUs_ - phaseStartUs_, unit_, width_);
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
