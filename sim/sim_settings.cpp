#include "sim_settings.h"

#include <optional>

namespace {

std::optional<uint32_t> ParseDecimal(const std::wstring &text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Leaves board untouched and returns false when text is no fault name.
bool ParseFault(const std::wstring &text, BoardSettings &board) {
    if (text == L"none") {
        board.fault = BoardFault::None;
        return true;
    }
    if (text == L"noboard") {
        board.fault = BoardFault::NoBoard;
        return true;
    }
    if (text == L"ignorewrites") {
        board.fault = BoardFault::IgnoresWrites;
        return true;
    }
    // stuckbit:<line>:<level>, one digit each
    const std::wstring prefix = L"stuckbit:";
    if (text.size() != prefix.size() + 3 || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    const wchar_t line = text[prefix.size()];
    const wchar_t colon = text[prefix.size() + 1];
    const wchar_t level = text[prefix.size() + 2];
    if (line < L'0' || line > L'7' || colon != L':' || (level != L'0' && level != L'1'))
        return false;
    board.fault = BoardFault::StuckDataBit;
    board.stuckBit = static_cast<uint8_t>(line - L'0');
    board.stuckHigh = level == L'1';
    return true;
}

std::wstring ModuleFolder(const std::wstring &modulePath) {
    const size_t slash = modulePath.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : modulePath.substr(0, slash + 1);
}

} // namespace

SimSettings ParseSimSettings(const SimEnvironment &env) {
    SimSettings s;
    s.chipPath = env.chip.empty()
                     ? ModuleFolder(env.modulePath) +
                           std::wstring(SIM_CHIP_FILE, SIM_CHIP_FILE + sizeof SIM_CHIP_FILE - 1)
                     : env.chip;
    s.tracePath = env.trace;
    if (!env.writeCycleUs.empty()) {
        if (const auto us = ParseDecimal(env.writeCycleUs))
            s.board.writeCycleUs = *us;
        else
            s.problems.push_back(L"bad X2816SIM_WRITE_CYCLE_US value: " + env.writeCycleUs);
    }
    if (!env.fault.empty() && !ParseFault(env.fault, s.board))
        s.problems.push_back(L"bad X2816SIM_FAULT value: " + env.fault);
    return s;
}
