/*
 * Turns the raw text of the simulator's environment variables into the settings the simulated
 * board starts with. The part is applied first, then an explicit write cycle, then the faults, all
 * onto the one BoardSettings inside the result, so a later step can override or add to an earlier
 * one. The helpers report a malformed value by an empty optional or false and leave the board as
 * it was. Such a value is then recorded by name in the result, and parsing goes on with the next
 * variable, so one bad setting does not cost the others.
 */
#include "sim_settings.h"

#include "core/chip_parts.h"

#include <optional>

namespace {

// Takes digits only: a sign, a space or an empty text gives no value. Ten characters are enough
// for the largest result, 4294967295, and leading zeros count towards them.
std::optional<uint32_t> ParseDecimal(const std::wstring &text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    // 64 bits wide, so that ten digits cannot overflow before the range check: 9999999999 is held
    // whole and then refused, where 32 bits would wrap it to a valid number.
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

// A number of the given base within [0, max], the whole text.
std::optional<uint32_t> ParseField(const std::wstring &text, unsigned base, uint32_t max) {
    // Four characters keep the sum within 32 bits in either base: the largest, FFFF in base 16, is
    // 65535.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    uint32_t value = 0;
    for (wchar_t c : text) {
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return std::nullopt;
        // In base 16 "1a" gives 1, then 1 * 16 + 10 = 26.
        value = value * base + digit;
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Returns at least one part, an empty one for an empty text, so a caller may read the first
// without a check. Empty parts are kept: "a,,b" has three and "a," has two.
std::vector<std::wstring> Split(const std::wstring &text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos, and the huge count that results is cut by substr to what
        // is left of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

// Adds one fault to board; false when text is no fault name.
bool ParseOneFault(const std::wstring &text, BoardSettings &board) {
    const std::vector<std::wstring> f = Split(text, L':');
    const std::wstring &name = f[0];
    // One character exactly, 0 or 1: ParseField alone would also take "01". The result is tested
    // for presence before its value, because a level of 0 is a valid one.
    auto level = [&](size_t i) {
        return f[i].size() == 1 ? ParseField(f[i], 10, 1) : std::nullopt;
    };
    if (f.size() == 1) {
        // Adds nothing and clears nothing: faults named earlier in the list stay.
        if (name == L"none")
            return true;
        if (name == L"protected") {
            board.protectedAtStart = true;
            return true;
        }
        const BoardFault kind = name == L"noboard"        ? BoardFault::NoBoard
                                : name == L"ignorewrites" ? BoardFault::IgnoresWrites
                                                          : BoardFault::None;
        // The fault field holds one kind, so "noboard,ignorewrites" is refused, as is an unknown
        // name.
        if (kind == BoardFault::None || board.fault != BoardFault::None)
            return false;
        board.fault = kind;
        return true;
    }
    if (name == L"stuckbit" && f.size() == 3 && f[1].size() == 1) {
        const auto line = ParseField(f[1], 10, 7);
        const auto high = level(2);
        if (!line || !high)
            return false;
        if (board.fault == BoardFault::None) {
            board.fault = BoardFault::StuckDataBit;
            board.stuckBit = static_cast<uint8_t>(*line);
            board.stuckHigh = *high == 1;
        } else {
            (*high ? board.dataHigh : board.dataLow) |= static_cast<uint8_t>(1u << *line);
        }
        return true;
    }
    // Address lines are numbered 0 to 10; "addrstuck:10:1" sets 0x0400 in addressHigh. Several
    // such faults add up in the masks.
    if (name == L"addrstuck" && f.size() == 3) {
        const auto line = ParseField(f[1], 10, 10);
        const auto high = level(2);
        if (!line || !high)
            return false;
        (*high ? board.addressHigh : board.addressLow) |= static_cast<uint16_t>(1u << *line);
        return true;
    }
    if (name == L"addrshort" && f.size() == 3) {
        const auto a = ParseField(f[1], 10, 10);
        const auto b = ParseField(f[2], 10, 10);
        if (!a || !b || *a == *b)
            return false;
        board.addressShorts.push_back({static_cast<uint8_t>(*a), static_cast<uint8_t>(*b)});
        return true;
    }
    if (name == L"stall" && f.size() == 3) {
        const auto load = ParseDecimal(f[1]);
        const auto us = ParseDecimal(f[2]);
        // Byte loads are counted from 1, so a load of 0 is refused; a pause of 0 microseconds is
        // accepted.
        if (!load || !us || *load == 0)
            return false;
        board.stalls.push_back({*load, *us});
        return true;
    }
    // The prefix must be a lower-case 0x. The comparison also fails on a text shorter than that,
    // so the substr(2) below stays in range; "0x" alone leaves an empty field, which ParseField
    // refuses.
    if (name == L"cellstuck" && f.size() == 4 && f[1].compare(0, 2, L"0x") == 0) {
        const auto address = ParseField(f[1].substr(2), 16, SIM_CHIP_SIZE - 1);
        const auto bit = ParseField(f[2], 10, 7);
        const auto high = level(3);
        if (!address || !bit || !high)
            return false;
        board.cellFaults.push_back(
            {static_cast<uint16_t>(*address), static_cast<uint8_t>(*bit), *high == 1});
        return true;
    }
    return false;
}

// Leaves board untouched and returns false when any of the faults is no fault name.
bool ParseFault(const std::wstring &text, BoardSettings &board) {
    // The faults are collected in a copy: in "noboard,bogus" the first is good, yet nothing of it
    // may reach the board once the second fails.
    BoardSettings parsed = board;
    for (const std::wstring &one : Split(text, L','))
        if (!ParseOneFault(one, parsed))
            return false;
    board = parsed;
    return true;
}

// Leaves board untouched and returns false when name is not in the table.
bool ParsePart(const std::wstring &name, BoardSettings &board) {
    std::string narrow;
    // A plain cast would drop the upper bits and could turn a foreign letter into a matching one:
    // U+0178 would become 0x78, an x.
    for (wchar_t c : name)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    const ChipPart *part = FindChipPart(narrow);
    if (!part)
        return false;
    board.writeCycleUs = part->writeCycleUs;
    board.dataPolling = part->dataPolling;
    board.sdp = part->sdp;
    board.ram = part->kind == PartKind::Ram;
    board.pageSize = part->pageSize;
    board.byteLoadWindowUs = part->byteLoadWindowUs;
    return true;
}

std::wstring ModuleFolder(const std::wstring &modulePath) {
    // Either slash ends the folder, and it is kept so that a file name can follow directly. A path
    // without one gives an empty folder, hence a relative chip path.
    const size_t slash = modulePath.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : modulePath.substr(0, slash + 1);
}

void Reject(SimSettings &s, const std::wstring &name, const std::wstring &value) {
    s.rejected.push_back({name, value});
    s.problems.push_back(L"bad " + name + L" value: " + value);
}

} // namespace

SimSettings ParseSimSettings(const SimEnvironment &env) {
    SimSettings s;
    // The narrow name is widened character by character; the - 1 leaves out its terminating zero.
    s.chipPath = env.chip.empty()
                     ? ModuleFolder(env.modulePath) +
                           std::wstring(SIM_CHIP_FILE, SIM_CHIP_FILE + sizeof SIM_CHIP_FILE - 1)
                     : env.chip;
    s.tracePath = env.trace;
    // The part first: an explicit write cycle wins over its figure.
    if (!env.part.empty() && !ParsePart(env.part, s.board))
        Reject(s, L"X2816SIM_PART", env.part);
    if (!env.writeCycleUs.empty()) {
        // On failure the part's figure, or the board's own default without a part, stays in force.
        if (const auto us = ParseDecimal(env.writeCycleUs))
            s.board.writeCycleUs = *us;
        else
            Reject(s, L"X2816SIM_WRITE_CYCLE_US", env.writeCycleUs);
    }
    if (!env.fault.empty() && !ParseFault(env.fault, s.board))
        Reject(s, L"X2816SIM_FAULT", env.fault);
    return s;
}
