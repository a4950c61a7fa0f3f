// The simulated board as a stand-in for inpout32.dll: the same two exports with
// the same ABI, driving one SimBoard per process. Settings come from the
// X2816SIM_* variables, read once at load (see sim_settings.h).
//
// The chip file: a file of exactly 2048 bytes is the chip's content; a missing
// file is created erased (all 0xFF); a file of any other size, or one that
// cannot be read or created, is left alone and the board runs with an erased
// chip in memory only (said so in the trace); one that can be read but not
// written gives its content, and programmed bytes stay in memory. The file
// stays mapped while the process runs and every programmed byte goes into the
// view at once: a mapped view shares its pages with the file's cache (under
// Wine a shared mmap), so another process reading the file sees the byte
// without a rewrite per byte.
//
// A RAM in the socket (X2816SIM_PART=6116) leaves the chip file alone: its
// content lives in memory only.
//
// The trace notes "# first window" where the process's first window is
// created, so that a test can tell the board's start-up from the dialog's.
#include "platform/win32/win32_handle.h"
#include "sim/board_model.h"
#include "sim/sim_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Simulation {
    SimBoard board;
    std::wstring chipPath;
    HANDLE chipFile = INVALID_HANDLE_VALUE;
    HANDLE chipMapping = nullptr;
    uint8_t *chipView = nullptr; // the file's 2048 bytes; null: the chip is in memory only
    uint32_t bytesStored = 0;    // BytesProgrammed() when the view last took the chip
    HANDLE trace = INVALID_HANDLE_VALUE;
    bool portTouched = false; // the first port access has come
    bool windowNoted = false;
    HHOOK windowHook = nullptr;
    LARGE_INTEGER start{};
    LARGE_INTEGER frequency{};
    CRITICAL_SECTION lock;

    explicit Simulation(const BoardSettings &s) : board(s) {}
};

Simulation *sim = nullptr;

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
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - sim->start.QuadPart);
    const uint64_t f = static_cast<uint64_t>(sim->frequency.QuadPart);
    return ticks / f * 1000000u + ticks % f * 1000000u / f;
}

void TraceLine(const std::string &line) {
    if (sim->trace == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(sim->trace, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void TraceAccess(uint64_t us, char direction, uint16_t port, uint8_t value) {
    if (sim->trace == INVALID_HANDLE_VALUE)
        return;
    TraceLine(AccessTraceLine(us, direction, port, value));
}

// The 2048 bytes of an open chip file, or nothing when it has another size or cannot be read.
bool ReadChipFile(HANDLE file, ChipImage &image) {
    LARGE_INTEGER size;
    DWORD got = 0;
    return GetFileSizeEx(file, &size) && size.QuadPart == static_cast<LONGLONG>(image.size()) &&
           ReadFile(file, image.data(), image.size(), &got, nullptr) && got == image.size();
}

// Maps the open chip file of 2048 bytes; on false the caller closes it.
bool MapChip(HANDLE file) {
    sim->chipMapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, SIM_CHIP_SIZE, nullptr);
    if (!sim->chipMapping)
        return false;
    sim->chipView = static_cast<uint8_t *>(
        MapViewOfFile(sim->chipMapping, FILE_MAP_WRITE, 0, 0, SIM_CHIP_SIZE));
    if (!sim->chipView) {
        CloseHandle(sim->chipMapping);
        sim->chipMapping = nullptr;
        return false;
    }
    sim->chipFile = file;
    return true;
}

// Returns what the trace should say about the chip file, empty when all is well.
std::string OpenChip() {
    const wchar_t *path = sim->chipPath.c_str();
    ChipImage &chip = sim->board.Chip();
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A new, erased chip.
        file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE)
            return "# X2816SIM_CHIP file cannot be created: erased chip in memory only";
        if (!WriteFile(file, chip.data(), chip.size(), &written, nullptr) ||
            written != chip.size() || !MapChip(file)) {
            CloseHandle(file);
            return "# X2816SIM_CHIP file cannot be created: erased chip in memory only";
        }
        return std::string();
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Readable but not writable: its content, and programmed bytes stay in memory.
        Win32Handle readOnly(CreateFileW(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!readOnly.Valid())
            return "# X2816SIM_CHIP file cannot be opened: erased chip in memory only";
        ChipImage image;
        if (!ReadChipFile(readOnly.Get(), image))
            return "# X2816SIM_CHIP file is not 2048 bytes: left alone, erased chip in memory only";
        chip = image;
        return "# X2816SIM_CHIP file cannot be written: its chip in memory only";
    }
    ChipImage image;
    if (!ReadChipFile(file, image)) {
        CloseHandle(file);
        return "# X2816SIM_CHIP file is not 2048 bytes: left alone, erased chip in memory only";
    }
    chip = image;
    if (!MapChip(file)) {
        CloseHandle(file);
        return "# X2816SIM_CHIP file cannot be mapped: its chip in memory only";
    }
    return std::string();
}

// The first window of the thread that drives the board, as it is created.
LRESULT CALLBACK WindowCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && sim) {
        EnterCriticalSection(&sim->lock);
        if (!sim->windowNoted) {
            sim->windowNoted = true;
            TraceLine("# first window\n");
            UnhookWindowsHookEx(sim->windowHook);
            sim->windowHook = nullptr;
        }
        LeaveCriticalSection(&sim->lock);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK FindOwnWindow(HWND window, LPARAM found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId())
        return TRUE;
    *reinterpret_cast<bool *>(found) = true;
    return FALSE;
}

// On the first port access: a window that exists already is noted at once,
// before the access; otherwise the note waits for the first one to be created.
void WatchForTheFirstWindow() {
    sim->portTouched = true;
    if (sim->trace == INVALID_HANDLE_VALUE)
        return;
    bool found = false;
    EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&found));
    if (found) {
        sim->windowNoted = true;
        TraceLine("# first window\n");
        return;
    }
    sim->windowHook = SetWindowsHookExW(WH_CBT, WindowCreation, nullptr, GetCurrentThreadId());
}

void Start(HMODULE module) {
    SimEnvironment env;
    env.chip = Environment(L"X2816SIM_CHIP");
    env.trace = Environment(L"X2816SIM_TRACE");
    env.writeCycleUs = Environment(L"X2816SIM_WRITE_CYCLE_US");
    env.fault = Environment(L"X2816SIM_FAULT");
    env.part = Environment(L"X2816SIM_PART");
    env.modulePath = ModulePath(module);
    const SimSettings settings = ParseSimSettings(env);

    sim = new Simulation(settings.board);
    InitializeCriticalSection(&sim->lock);
    QueryPerformanceFrequency(&sim->frequency);
    QueryPerformanceCounter(&sim->start);
    sim->chipPath = settings.chipPath;
    if (!settings.tracePath.empty())
        sim->trace = CreateFileW(settings.tracePath.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (const std::wstring &problem : settings.problems)
        TraceLine("# " + Utf8(problem) + "\n");
    const std::string chipNote = settings.board.ram ? std::string() : OpenChip();
    if (!chipNote.empty())
        TraceLine(chipNote + "\n");
}

void Stop(bool processEnds) {
    // Unloaded while the process goes on: the hook must not outlive its procedure.
    if (sim->windowHook && !processEnds)
        UnhookWindowsHookEx(sim->windowHook);
    if (sim->chipView) {
        UnmapViewOfFile(sim->chipView);
        CloseHandle(sim->chipMapping);
        CloseHandle(sim->chipFile);
    }
    if (sim->trace != INVALID_HANDLE_VALUE)
        CloseHandle(sim->trace);
    DeleteCriticalSection(&sim->lock);
    delete sim;
    sim = nullptr;
}

} // namespace

extern "C" {

void __stdcall Out32(short port, short data) {
    if (!sim)
        return;
    EnterCriticalSection(&sim->lock);
    if (!sim->portTouched)
        WatchForTheFirstWindow();
    const uint64_t now = NowUs();
    const auto p = static_cast<uint16_t>(port);
    const auto value = static_cast<uint8_t>(data);
    TraceAccess(now, 'W', p, value);
    sim->board.Out(now, p, value);
    // A stall the board saw is one the program sees: the call takes that long.
    if (const uint32_t stallUs = sim->board.TakeStallUs())
        while (NowUs() < now + stallUs) {
        }
    if (sim->board.BytesProgrammed() != sim->bytesStored) {
        sim->bytesStored = sim->board.BytesProgrammed();
        if (sim->chipView)
            std::memcpy(sim->chipView, sim->board.Chip().data(), SIM_CHIP_SIZE);
    }
    LeaveCriticalSection(&sim->lock);
}

short __stdcall Inp32(short port) {
    if (!sim)
        return 0xFF;
    EnterCriticalSection(&sim->lock);
    if (!sim->portTouched)
        WatchForTheFirstWindow();
    const uint64_t now = NowUs();
    const auto p = static_cast<uint16_t>(port);
    const uint8_t value = sim->board.In(now, p);
    TraceAccess(now, 'R', p, value);
    LeaveCriticalSection(&sim->lock);
    return value;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        Start(instance);
    } else if (reason == DLL_PROCESS_DETACH && sim) {
        Stop(reserved != nullptr);
    }
    return TRUE;
}

} // extern "C"
