// x2816.exe as a child process under Wine: a fresh folder of its own holding a
// copy of the exe and the port library chosen (or none: LoadLibrary looks
// beside the exe first), stdout and stderr through pipes, a time-out on every
// wait. The simulated DLL reads its X2816SIM_* settings once at load, so each
// child gets exactly the variables the test gives it.
#pragma once

#include <windows.h>

#include "tests/support/mask_times.h"
#include "tests/support/wait_for.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cli_win32 {

using Bytes = std::vector<uint8_t>;
using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

constexpr DWORD RUN_TIMEOUT_MS = 30000;

// The inpout32.dll put beside the exe.
enum class Library {
    None,
    Simulated,  // the simulated board
    WithDriver, // the two port functions and IsInpOutDriverOpen (0 unless X2816TEST_DRIVER_OPEN)
    Out32Only,  // a DLL of that name without Inp32
};

struct ToolResult {
    DWORD exitCode = 0xFFFFFFFF; // also when it had to be ended after the time-out
    bool timedOut = false;
    std::string out, err; // the bytes as written: the C runtime's text mode makes CRLF
};

// One running x2816.exe.
class ToolChild {
  public:
    ToolChild(HANDLE process, DWORD processId, HANDLE outPipe, HANDLE errPipe);
    ~ToolChild(); // ends it if it still runs
    ToolChild(const ToolChild &) = delete;
    ToolChild &operator=(const ToolChild &) = delete;

    DWORD ProcessId() const { return processId_; }
    bool Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    std::string ErrSoFar() const; // stderr up to now, while it runs
    // Waits for the exit and the end of both pipes; ends the child after the time-out.
    ToolResult Wait(DWORD timeoutMs = RUN_TIMEOUT_MS);

  private:
    HANDLE process_;
    DWORD processId_;
    mutable std::mutex guard_; // the readers append while the test looks
    std::string out_, err_;
    std::thread outReader_, errReader_;
};

class ToolFolder {
  public:
    explicit ToolFolder(Library library); // a new folder under the temporary folder
    ~ToolFolder();                        // removed with everything in it
    ToolFolder(const ToolFolder &) = delete;
    ToolFolder &operator=(const ToolFolder &) = delete;

    std::wstring Path(const std::wstring &name) const { return path_ + L"\\" + name; }
    void Write(const std::wstring &name, const Bytes &bytes) const;
    void Write(const std::wstring &name, const std::string &text) const {
        Write(name, Bytes(text.begin(), text.end()));
    }
    std::optional<Bytes> Read(const std::wstring &name) const; // nothing when missing
    std::vector<std::wstring> Names() const;                   // sorted

    // Starts x2816.exe in the folder with the command line after the exe's
    // name. The child's environment is this process's without any X2816SIM_*
    // or X2816TEST_* variable, plus env.
    // Its stdin is NUL, or the folder's file input when named.
    std::unique_ptr<ToolChild> Start(const std::wstring &arguments, const Environment &env = {},
                                     DWORD creationFlags = 0,
                                     const std::wstring &input = std::wstring()) const;
    ToolResult Run(const std::wstring &arguments, const Environment &env = {},
                   const std::wstring &input = std::wstring()) const {
        const auto child = Start(arguments, env, 0, input);
        return child ? child->Wait() : ToolResult{};
    }

  private:
    std::wstring path_;
};

// Polls until ready() or the time-out; true when ready.

// Durations in a summary replaced by T: "... in 0.4 ms" -> "... in T".
// Text with CRLF line ends as LF; nullopt when a line ends in a bare LF.
std::optional<std::string> FromCrlf(const std::string &text);

} // namespace cli_win32
