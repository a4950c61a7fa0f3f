#include "cli/port_choice.h"

#include "cli/messages.h"
#include "cli/number_text.h"
#include "driver/board_registers.h"
#include "sim/sim_port.h"
#include "sim/sim_settings.h"

#include <cstdlib>

#ifdef _WIN32
#include "platform/win32/loaded_port.h"
#else
#include "platform/linux/ppdev_port.h"
#include "platform/linux/raw_io_port.h"
#endif

namespace {

std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The X2816SIM_* values are plain ASCII; only they go through the DLL's parser.
std::wstring Wide(const std::string &text) {
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c < 0x80 ? c : '?');
    return out;
}

OpenedPort OpenSim(const PortChoice &choice, Clock &clock, std::string &error) {
    SimEnvironment env;
    env.writeCycleUs = Wide(Environment("X2816SIM_WRITE_CYCLE_US"));
    env.fault = Wide(Environment("X2816SIM_FAULT"));
    const SimSettings settings = ParseSimSettings(env);
    // The DLL can only note a bad value in its trace; here the user sees it.
    if (!settings.problems.empty()) {
        // The DLL's note reads "bad NAME value: VALUE".
        const std::string problem = Narrow(settings.problems.front());
        const size_t name = problem.find(' ') + 1, value = problem.find(" value: ");
        error = value == std::string::npos
                    ? "sim: " + problem
                    : Say(Msg::SimBadSetting, problem.substr(name, value - name),
                          problem.substr(value + 8));
        return {};
    }
    auto sim = std::make_unique<SimPort>(clock, settings.board, choice.chipFile);
    switch (sim->ChipProblem()) {
    case SimPort::ChipFileProblem::None:
        break;
    case SimPort::ChipFileProblem::NotAChipFile:
        error = Say(Msg::SimNotAChipFile, choice.chipFile);
        return {};
    case SimPort::ChipFileProblem::CannotCreate:
        error = Say(Msg::SimCannotCreateChip, choice.chipFile);
        return {};
    }
    const std::string trace = Environment("X2816SIM_TRACE");
    if (!trace.empty() && !sim->OpenTrace(trace)) {
        error = Say(Msg::SimTraceFailed, trace);
        return {};
    }
    return {std::move(sim), {}};
}

} // namespace

bool IsParallelPortBase(uint32_t base) {
    return base >= 0x100 && base <= 0xFFFC && base % 4 == 0;
}

PortChoice DefaultPortChoice() {
    PortChoice choice;
#ifdef _WIN32
    choice.kind = PortChoice::IoBase;
    choice.base = DATA_PORT;
#else
    choice.kind = PortChoice::Device;
    choice.device = "/dev/parport0";
#endif
    return choice;
}

std::optional<PortChoice> ParsePortChoice(const std::string &text, std::string &error) {
    PortChoice choice;
    if (text == "sim" || text.rfind("sim:", 0) == 0) {
        choice.kind = PortChoice::Sim;
        choice.chipFile = text == "sim" ? SIM_CHIP_FILE : text.substr(4);
        if (choice.chipFile.empty()) {
            error = Say(Msg::SimNeedsFile);
            return std::nullopt;
        }
        return choice;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto base = ParseNumber(text);
        if (!base || !IsParallelPortBase(*base)) {
            error = Say(Msg::NotAParallelPortBase, text);
            return std::nullopt;
        }
        choice.kind = PortChoice::IoBase;
        choice.base = static_cast<uint16_t>(*base);
        return choice;
    }
    if (text.rfind("/dev/", 0) == 0) {
#ifdef _WIN32
        error = Say(Msg::PpdevLinuxOnly, text);
        return std::nullopt;
#else
        choice.kind = PortChoice::Device;
        choice.device = text;
        return choice;
#endif
    }
    error = Say(Msg::NotAPort, text);
    return std::nullopt;
}

OpenedPort OpenPort(const PortChoice &choice, Clock &clock, std::string &error) {
    switch (choice.kind) {
    case PortChoice::Sim:
        return OpenSim(choice, clock, error);
    case PortChoice::IoBase: {
#ifdef _WIN32
        return {LoadedInpout32Port::Open(choice.base, error), {}};
#else
        return {RawIoPort::Open(choice.base, error), {}};
#endif
    }
    case PortChoice::Device: {
#ifndef _WIN32 // the parser gives Device on Linux only
        std::unique_ptr<PpdevPort> ppdev = PpdevPort::Open(choice.device, error);
        if (!ppdev)
            return {};
        const PpdevPort *watched = ppdev.get();
        return {std::move(ppdev), [watched] { return watched->Error(); }};
#endif
    }
    }
    error = Say(Msg::NoPortOfKind);
    return {};
}
