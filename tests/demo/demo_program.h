// The program started in a folder that stays: the demonstration runs it in the
// run folder, where the chip file and the sample image are kept between runs
// (ui_test::ProgramRun makes a new temporary folder for every run instead).
// A click is followed as the harness's RunCommand follows it, with the boxes
// handed to the caller one by one while they are up.
#pragma once

#include "tests/ui/harness/message_box.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace demo {

class DemoProgram {
  public:
    DemoProgram() = default;
    ~DemoProgram(); // a program that still runs is terminated
    DemoProgram(const DemoProgram &) = delete;
    DemoProgram &operator=(const DemoProgram &) = delete;

    // Starts exe with folder as its current directory and the inherited
    // environment, and waits until its dialog takes messages.
    bool Start(const std::wstring &exe, const std::wstring &folder, DWORD timeoutMs,
               std::string &error);

    HWND Dialog() const { return dialog_; }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    DWORD ProcessId() const { return pi_.dwProcessId; }
    bool Running() const;
    // The exit code, or nothing if the process still runs after timeoutMs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs);
    std::string DescribeWindows() const;

  private:
    PROCESS_INFORMATION pi_{};
    HWND dialog_ = nullptr;
};

// Called for each box the command opens, once the box's loop runs; returns the
// id of the button to press.
using BoxHandler = std::function<int(const ui_test::BoxInfo &)>;

struct ClickResult {
    bool finished = false; // the program returned from the click
    std::vector<ui_test::BoxInfo> boxes;
    std::string error;
};

// Clicks the dialog's control id and follows the command to its end. While
// the program works (a write takes seconds) nothing is sent to it: its one
// thread is busy and would not answer.
ClickResult FollowClick(const DemoProgram &program, int id, const BoxHandler &handler,
                        DWORD timeoutMs);

} // namespace demo
