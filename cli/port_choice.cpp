#include "cli/port_choice.h"

#include "cli/messages.h"
#include "cli/number_text.h"
#include "driver/board_registers.h"
#include "platform/file_lock.h"
#include "platform/tool_console.h"
#include "sim/sim_port.h"
#include "sim/sim_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

// The simulated board with its chip file held for the run: a second tool on
// the same file would save its own copy at the end over this one's bytes.
class HeldSimPort : public Port {
  public:
    HeldSimPort(std::unique_ptr<SimPort> sim, std::unique_ptr<FileLock> lock)
        : sim_(std::move(sim)), lock_(std::move(lock)) {}
    // The chip goes to its file before the lock lets it go.
    ~HeldSimPort() override { sim_.reset(); }

    void WriteData(uint32_t value) override { sim_->WriteData(value); }
    void WriteControl(uint32_t value) override { sim_->WriteControl(value); }
    uint8_t ReadStatus() override { return sim_->ReadStatus(); }
    std::string Failure() const override { return sim_->Failure(); }
    SimPort &Sim() { return *sim_; }

  private:
    std::unique_ptr<SimPort> sim_;
    std::unique_ptr<FileLock> lock_;
};

Result<std::unique_ptr<FileLock>> HoldChipFile(const std::string &path) {
    bool inUse = false;
    Result<std::unique_ptr<FileLock>> lock = LockFile(path, inUse);
    if (!lock && inUse)
        return Fail{Say(Msg::SimInUse, path)};
    return lock;
}

Result<std::unique_ptr<Port>> OpenSim(const PortChoice &choice, Clock &clock) {
    SimEnvironment env;
    env.writeCycleUs = Wide(Environment("X2816SIM_WRITE_CYCLE_US"));
    env.fault = Wide(Environment("X2816SIM_FAULT"));
    env.part = Wide(Environment("X2816SIM_PART"));
    const SimSettings settings = ParseSimSettings(env);
    // The DLL can only note a bad value in its trace; here the user sees it.
    if (!settings.problems.empty()) {
        // The DLL's note reads "bad NAME value: VALUE".
        const std::string problem = Narrow(settings.problems.front());
        const size_t name = problem.find(' ') + 1, value = problem.find(" value: ");
        return Fail{value == std::string::npos
                        ? "sim: " + problem
                        : Say(Msg::SimBadSetting, problem.substr(name, value - name),
                              problem.substr(value + 8))};
    }
    // Held before it is read, when it is there; a new one once it is made. A
    // RAM never touches it.
    const bool usesFile = !settings.board.ram;
    std::unique_ptr<FileLock> lock;
    // Whether it is there, not whether it opens: a file that another program
    // holds, or that may not be read, is for the lock to report.
    std::error_code none;
    if (usesFile && std::filesystem::exists(std::filesystem::u8path(choice.chipFile), none)) {
        Result<std::unique_ptr<FileLock>> held = HoldChipFile(choice.chipFile);
        if (!held)
            return Fail{held.Error()};
        lock = std::move(*held);
    }
    auto sim = std::make_unique<SimPort>(clock, settings.board, choice.chipFile);
    switch (sim->ChipProblem()) {
    case SimPort::ChipFileProblem::None:
        break;
    case SimPort::ChipFileProblem::NotAChipFile:
        return Fail{Say(Msg::SimNotAChipFile, choice.chipFile)};
    case SimPort::ChipFileProblem::CannotCreate:
        return Fail{Say(Msg::SimCannotCreateChip, choice.chipFile)};
    }
    if (usesFile && !lock) {
        Result<std::unique_ptr<FileLock>> held = HoldChipFile(choice.chipFile);
        if (!held)
            return Fail{held.Error()};
        lock = std::move(*held);
    }
    const std::string trace = Environment("X2816SIM_TRACE");
    if (!trace.empty() && !sim->OpenTrace(trace))
        return Fail{Say(Msg::SimTraceFailed, trace)};
    return std::unique_ptr<Port>(std::make_unique<HeldSimPort>(std::move(sim), std::move(lock)));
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

Result<PortChoice> ParsePortChoice(const std::string &text) {
    PortChoice choice;
    if (text == "sim" || text.rfind("sim:", 0) == 0) {
        choice.kind = PortChoice::Sim;
        choice.chipFile = text == "sim" ? SIM_CHIP_FILE : text.substr(4);
        if (choice.chipFile.empty())
            return Fail{Say(Msg::SimNeedsFile)};
        return choice;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto base = ParseNumber(text);
        if (!base || !IsParallelPortBase(*base))
            return Fail{Say(Msg::NotAParallelPortBase, text)};
        choice.kind = PortChoice::IoBase;
        choice.base = static_cast<uint16_t>(*base);
        return choice;
    }
    if (text.rfind("/dev/", 0) == 0) {
#ifdef _WIN32
        return Fail{Say(Msg::PpdevLinuxOnly, text)};
#else
        choice.kind = PortChoice::Device;
        choice.device = text;
        return choice;
#endif
    }
    return Fail{Say(Msg::NotAPort, text)};
}

Result<std::unique_ptr<Port>> OpenPort(const PortChoice &choice, Clock &clock) {
    switch (choice.kind) {
    case PortChoice::Sim:
        return OpenSim(choice, clock);
    case PortChoice::IoBase: {
#ifdef _WIN32
        auto opened = LoadedInpout32Port::Open(choice.base);
#else
        auto opened = RawIoPort::Open(choice.base);
#endif
        if (!opened)
            return Fail{opened.Error()};
        return std::unique_ptr<Port>(std::move(*opened));
    }
    case PortChoice::Device: {
#ifndef _WIN32 // the parser gives Device on Linux only
        auto opened = PpdevPort::Open(choice.device);
        if (!opened)
            return Fail{opened.Error().message};
        return std::unique_ptr<Port>(std::move(*opened));
#endif
    }
    }
    return Fail{Say(Msg::NoPortOfKind)};
}

std::string ClosePort(Port &port) {
    auto *held = dynamic_cast<HeldSimPort *>(&port);
    if (!held)
        return std::string();
    errno = 0;
    if (held->Sim().Flush())
        return std::string();
    return Say(Msg::SimCannotSave, held->Sim().ChipPath(), SystemErrorText(errno));
}
