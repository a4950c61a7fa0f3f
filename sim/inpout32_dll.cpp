// The simulated board as a stand-in for inpout32.dll: the same two exports with
// the same ABI, driving one SimBoard per process. Settings come from the
// X2816SIM_* variables, read once at load (see sim_settings.h).
//
// The chip file: a file of exactly 2048 bytes is the chip's content; a missing
// file is created erased (all 0xFF); a file of any other size, or one that
// cannot be read or created, is left alone and the board runs with an erased
// chip in memory only (said so in the trace). The file is rewritten after every
// programmed byte, so another process sees it at once.
#include "sim/board_model.h"
#include "sim/sim_settings.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Simulation {
    SimBoard board;
    std::wstring chipPath;
    bool chipFileUsable = false; // false: never write the file
    bool chipDirty = false;      // a programmed byte that is not in the file yet
    uint32_t bytesSaved = 0;     // BytesProgrammed() at the last save
    HANDLE trace = INVALID_HANDLE_VALUE;
    LARGE_INTEGER start{};
    LARGE_INTEGER frequency{};
    CRITICAL_SECTION lock;

    explicit Simulation(const BoardSettings &s) : board(s) {}
};

Simulation *Sim = nullptr;

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Environment(const wchar_t *name) {
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    if (n > 0 && n < ARRAYSIZE(buffer))
        return std::wstring(buffer, n);
    if (n == 0)
        return std::wstring();
    std::wstring value(n, L'\0'); // n counts the terminator here
    const DWORD got = GetEnvironmentVariableW(name, &value[0], n);
    value.resize(got < n ? got : 0);
    return value;
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string Utf8(const std::wstring &text) {
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                            nullptr, nullptr);
    return out;
}

uint64_t NowUs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - Sim->start.QuadPart);
    const uint64_t f = static_cast<uint64_t>(Sim->frequency.QuadPart);
    return ticks / f * 1000000u + ticks % f * 1000000u / f;
}

void TraceLine(const std::string &line) {
    if (Sim->trace == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(Sim->trace, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void TraceAccess(uint64_t us, char direction, uint16_t port, uint8_t value) {
    if (Sim->trace == INVALID_HANDLE_VALUE)
        return;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%llu %c %03X %02X\n",
                                static_cast<unsigned long long>(us), direction, port, value);
    TraceLine(std::string(line, n));
}

bool SaveChip() {
    // Rewritten in place rather than truncated first, so a reader never sees a short file.
    Handle file(CreateFileW(Sim->chipPath.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok())
        return false;
    const ChipImage &chip = Sim->board.Chip();
    DWORD written = 0;
    return WriteFile(file.h, chip.data(), chip.size(), &written, nullptr) &&
           written == chip.size() && SetEndOfFile(file.h);
}

// Returns what the trace should say about the chip file, empty when all is well.
std::string LoadChip() {
    Handle file(CreateFileW(Sim->chipPath.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return "# X2816SIM_CHIP file cannot be opened: erased chip in memory only";
        Sim->chipFileUsable = SaveChip(); // a new, erased chip
        return Sim->chipFileUsable ? std::string()
                                   : "# X2816SIM_CHIP file cannot be created: erased chip in "
                                     "memory only";
    }
    LARGE_INTEGER size;
    ChipImage image;
    DWORD got = 0;
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart != static_cast<LONGLONG>(image.size()) ||
        !ReadFile(file.h, image.data(), image.size(), &got, nullptr) || got != image.size())
        return "# X2816SIM_CHIP file is not 2048 bytes: left alone, erased chip in memory only";
    Sim->board.Chip() = image;
    Sim->chipFileUsable = true;
    return std::string();
}

void Start(HMODULE module) {
    SimEnvironment env;
    env.chip = Environment(L"X2816SIM_CHIP");
    env.trace = Environment(L"X2816SIM_TRACE");
    env.writeCycleUs = Environment(L"X2816SIM_WRITE_CYCLE_US");
    env.fault = Environment(L"X2816SIM_FAULT");
    env.modulePath = ModulePath(module);
    const SimSettings settings = ParseSimSettings(env);

    Sim = new Simulation(settings.board);
    InitializeCriticalSection(&Sim->lock);
    QueryPerformanceFrequency(&Sim->frequency);
    QueryPerformanceCounter(&Sim->start);
    Sim->chipPath = settings.chipPath;
    if (!settings.tracePath.empty())
        Sim->trace = CreateFileW(settings.tracePath.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (const std::wstring &problem : settings.problems)
        TraceLine("# " + Utf8(problem) + "\n");
    const std::string chipNote = LoadChip();
    if (!chipNote.empty())
        TraceLine(chipNote + "\n");
}

void Stop() {
    if (Sim->chipDirty && Sim->chipFileUsable)
        SaveChip(); // only when the last save after a programmed byte failed
    if (Sim->trace != INVALID_HANDLE_VALUE)
        CloseHandle(Sim->trace);
    DeleteCriticalSection(&Sim->lock);
    delete Sim;
    Sim = nullptr;
}

} // namespace

extern "C" {

void __stdcall Out32(short port, short data) {
    if (!Sim)
        return;
    EnterCriticalSection(&Sim->lock);
    const uint64_t now = NowUs();
    const auto p = static_cast<uint16_t>(port);
    const auto value = static_cast<uint8_t>(data);
    TraceAccess(now, 'W', p, value);
    Sim->board.Out(now, p, value);
    if (Sim->board.BytesProgrammed() != Sim->bytesSaved) {
        Sim->bytesSaved = Sim->board.BytesProgrammed();
        if (Sim->chipFileUsable)
            Sim->chipDirty = !SaveChip();
    }
    LeaveCriticalSection(&Sim->lock);
}

short __stdcall Inp32(short port) {
    if (!Sim)
        return 0xFF;
    EnterCriticalSection(&Sim->lock);
    const uint64_t now = NowUs();
    const auto p = static_cast<uint16_t>(port);
    const uint8_t value = Sim->board.In(now, p);
    TraceAccess(now, 'R', p, value);
    LeaveCriticalSection(&Sim->lock);
    return value;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        Start(instance);
    } else if (reason == DLL_PROCESS_DETACH && Sim) {
        Stop();
    }
    return TRUE;
}

} // extern "C"
