// One run of the program under test, driven from the test's own process: a
// fresh folder with the simulated chip and trace files (or a given folder that
// stays, as the demonstration's run folder), the process started in it, and
// its dialog found among the windows of that process only (tests run in
// parallel on one display and one Wine prefix).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui_test {

// The program's caption, as the harness looks for it by default.
inline const std::wstring MAIN_CAPTION = L"Программатор EEPROM x2816 ";

// A Unix path (as CMake gives it) as Wine sees it: drive Z: is the Unix root.
// A path that is already a Windows one only gets backslashes.
std::wstring WindowsPath(const std::string &path);

// The program's exe, from the compile definition X2816PROG_EXE.
std::wstring ProgramExe();

struct RunOptions {
    std::wstring exe = ProgramExe();
    std::wstring arguments;              // appended after the quoted exe path
    std::wstring caption = MAIN_CAPTION; // of the top-level #32770 to wait for
    // Extra environment of the program, e.g. {L"X2816SIM_FAULT", L"noboard"};
    // they replace inherited variables of the same name.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    std::optional<std::vector<uint8_t>> chip; // written as the chip file before the start
    // A folder to run in that exists and stays: it is neither made nor removed,
    // and X2816SIM_CHIP / X2816SIM_TRACE are left as inherited unless given in
    // environment. Empty: a fresh folder of the run's own.
    std::wstring folder;
    DWORD startTimeoutMs = 20000;
};

class ProgramRun {
  public:
    ProgramRun() = default;
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Makes the folder (unless options.folder gives one), starts the program
    // and waits until its dialog is shown and its thread takes messages. On
    // false, Error() says what went wrong.
    bool Start(const RunOptions &options = {});
    const std::string &Error() const { return error_; }

    HWND Dialog() const { return dialog_; }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    DWORD ProcessId() const { return pi_.dwProcessId; }
    DWORD ThreadId() const { return dialogThread_; }
    HANDLE Process() const { return pi_.hProcess; }

    const std::wstring &Folder() const { return folder_; }
    // X2816SIM_CHIP / X2816SIM_TRACE as the harness sets them: chip.bin and
    // trace.txt in a fresh folder, or what environment gives. Empty in a kept
    // folder when environment does not give them (the inherited ones apply).
    std::wstring ChipPath() const { return chipPath_; }
    std::wstring TracePath() const { return tracePath_; }

    bool Running() const;
    // The exit code, or nothing if the process still runs after timeoutMs.
    // A test that sees the exit this way checks the ending itself.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = 10000);
    // Clicks the dialog's button (IDCANCEL: "Выход") and waits for the exit;
    // under the desktop lock, as the program's windows go away.
    std::optional<DWORD> ClickToExit(int buttonId = IDCANCEL, DWORD timeoutMs = 10000);
    // The end of a run whose ending the test left to the harness: the program
    // must still run, with its dialog shown and no box up (a program that
    // closed its dialog or ended by itself fails the test); then "Выход" ends
    // it, with exit code 0. Once per run; the destructor calls it otherwise.
    void Finish();

    // The visible top-level windows of the process, one line each, for failure messages.
    std::string DescribeWindows() const;

  private:
    bool Fail(std::string message);
    bool MakeFolder(); // a fresh one under the test's temporary folder

    PROCESS_INFORMATION pi_{};
    HWND dialog_ = nullptr;
    DWORD dialogThread_ = 0;
    std::wstring folder_;
    bool keepFolder_ = false;
    bool exitSeen_ = false; // WaitForExit gave the test an exit code
    bool finished_ = false;
    std::wstring chipPath_, tracePath_;
    std::string error_;
};

// Top-level windows of one process (visible ones only unless told otherwise).
std::vector<HWND> WindowsOfProcess(DWORD pid, bool visibleOnly = true);

// One line about a window: handle, class, caption, owner, visibility.
std::string DescribeWindow(HWND window);

// UTF-16 to UTF-8, for messages.
std::string Utf8(const std::wstring &text);

} // namespace ui_test
