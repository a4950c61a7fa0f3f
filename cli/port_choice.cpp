#include "cli/port_choice.h"

#include "cli/number_text.h"
#include "platform/file_lock.h"
#include "platform/output_file.h"
#include "platform/port_open.h"
#include "platform/tool_console.h"
#include "sim/sim_port.h"
#include "sim/sim_settings.h"
#include "text/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// An unset variable and an empty one both give "", as a std::string must not be built from a null
// pointer.
std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// A board of a list has settings of its own: NAME_<place> where it is set.
std::string BoardEnvironment(const std::string &name, unsigned place) {
    const std::string own = name + "_" + std::to_string(place);
    if (std::getenv(own.c_str()))
        return Environment(own.c_str());
    return Environment(name.c_str());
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
    // The lock is null for a RAM part, which has no file to hold.
    HeldSimPort(std::unique_ptr<SimPort> sim, std::unique_ptr<FileLock> lock)
        : sim_(std::move(sim)), lock_(std::move(lock)) {}
    // The chip goes to its file before the lock lets it go.
    ~HeldSimPort() override { sim_.reset(); }

    void WriteData(uint32_t value) override { sim_->WriteData(value); }
    void WriteControl(uint32_t value) override { sim_->WriteControl(value); }
    uint8_t ReadStatus() override { return sim_->ReadStatus(); }
    std::string Failure() const override { return sim_->Failure(); }
    // What the run could not keep: the chip file that could not be saved.
    Status Close() override {
        if (const Status flushed = sim_->Flush(); !flushed)
            return Fail{Say(Msg::SimCannotSave, flushed.Error())};
        return {};
    }

  private:
    // Members are destroyed in reverse order, so without the reset in the destructor lock_ would
    // go first and free the file before the chip is saved.
    std::unique_ptr<SimPort> sim_;
    std::unique_ptr<FileLock> lock_;
};

Result<std::unique_ptr<FileLock>> HoldChipFile(const std::string &path) {
    Result<std::unique_ptr<FileLock>, LockFailure> lock = LockFile(path);
    if (!lock)
        return Fail{lock.Error().inUse ? Say(Msg::SimInUse, path) : lock.Error().message};
    return std::move(*lock);
}

Result<std::unique_ptr<Port>> OpenSim(const PortChoice &choice, Clock &clock) {
    SimEnvironment env;
    env.writeCycleUs = Wide(BoardEnvironment("X2816SIM_WRITE_CYCLE_US", choice.place));
    env.fault = Wide(BoardEnvironment("X2816SIM_FAULT", choice.place));
    env.part = Wide(BoardEnvironment("X2816SIM_PART", choice.place));
    if (env.part.empty())
        env.part = Wide(choice.simPart);
    const SimSettings settings = ParseSimSettings(env);
    // The DLL can only note a bad value in its trace; here the user sees it.
    if (!settings.rejected.empty())
        return Fail{Say(Msg::SimBadSetting, Narrow(settings.rejected.front().name),
                        Narrow(settings.rejected.front().value))};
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
    // Saved as read saves its file: a failure (a full disk, `ulimit -f`)
    // leaves the old chip file whole, never cut short.
    auto save = [](const std::string &path, const ChipImage &chip) {
        return ReplaceHeldFile(path, std::string(chip.begin(), chip.end()));
    };
    auto sim = std::make_unique<SimPort>(clock, settings.board, choice.chipFile, save);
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
    const std::string trace = BoardEnvironment("X2816SIM_TRACE", choice.place);
    if (!trace.empty() && !sim->OpenTrace(trace).Ok())
        return Fail{Say(Msg::SimTraceFailed, trace)};
    // A port lost in the middle of a run, as ppdev's can be: the tool's own
    // setting, the DLL has none.
    const std::string failAfter = BoardEnvironment("X2816SIM_FAIL_AFTER", choice.place);
    if (!failAfter.empty()) {
        const std::optional<uint32_t> accesses = ParseNumber(failAfter);
        if (!accesses)
            return Fail{Say(Msg::SimBadSetting, "X2816SIM_FAIL_AFTER", failAfter)};
        sim->FailAfter(*accesses, Say(Msg::PortAccessFailed, choice.name, "X2816SIM_FAIL_AFTER",
                                      Say(Msg::IoError)));
    }
    return std::unique_ptr<Port>(std::make_unique<HeldSimPort>(std::move(sim), std::move(lock)));
}

} // namespace

bool IsParallelPortBase(uint32_t base) {
    // With the upper limit of 0xFFFC the three registers end at 0xFFFE. The multiple of 4 also
    // turns away 0x37A, the control register of the port at 0x378.
    return base >= 0x100 && base <= 0xFFFC && base % 4 == 0;
}

PortChoice DefaultPortChoice() {
    return *ParsePortChoice(DefaultPortName());
}

Result<PortChoice> ParsePortChoice(const std::string &text) {
    PortChoice choice;
    choice.name = text;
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
        if (!HasPortDevices())
            return Fail{Say(Msg::PpdevLinuxOnly, text)};
        choice.kind = PortChoice::Device;
        choice.device = text;
        return choice;
    }
    return Fail{Say(Msg::NotAPort, text)};
}

namespace {

// What tells two boards apart: the same device, base or chip file however written.
std::string BoardIdentity(const PortChoice &choice) {
    switch (choice.kind) {
    case PortChoice::Device:
        return "d" + std::filesystem::u8path(choice.device).lexically_normal().u8string();
    case PortChoice::IoBase:
        return "b" + std::to_string(choice.base);
    case PortChoice::Sim:
        break;
    }
    std::error_code ignored;
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::u8path(choice.chipFile), ignored);
    return "s" + path.lexically_normal().u8string();
}

} // namespace

Result<std::vector<PortChoice>> ParsePortList(const std::string &text) {
    std::vector<PortChoice> ports;
    for (size_t start = 0;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        Result<PortChoice> choice = ParsePortChoice(text.substr(start, comma - start));
        if (!choice)
            return Fail{choice.Error()};
        for (const PortChoice &before : ports)
            if (BoardIdentity(before) == BoardIdentity(*choice))
                return Fail{Say(Msg::PortTwice, before.name, choice->name)};
        choice->place = static_cast<unsigned>(ports.size());
        ports.push_back(std::move(*choice));
        if (comma == text.size())
            return ports;
        start = comma + 1;
    }
}

std::string SafePortName(const std::string &name) {
    std::string safe;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (plain)
            safe += c;
        else if (!safe.empty() && safe.back() != '_')
            safe += '_';
    }
    while (!safe.empty() && (safe.back() == '_' || safe.back() == '.'))
        safe.pop_back();
    return safe.empty() ? "port" : safe;
}

Result<std::unique_ptr<Port>> OpenPort(const PortChoice &choice, Clock &clock) {
    switch (choice.kind) {
    case PortChoice::Sim:
        return OpenSim(choice, clock);
    case PortChoice::IoBase:
        return OpenIoBasePort(choice.base);
    case PortChoice::Device:
        return OpenDevicePort(choice.device);
    }
    return Fail{Say(Msg::NoPortOfKind)};
}
