/*
 * Runs the program as a child process and drives its main dialog from outside through window
 * messages. Start launches it, finds the dialog and brings it to the front; the process handles
 * and the dialog window it stores are what the other calls work on, so it has to succeed before
 * FollowClick is used. FollowClick presses one button and then polls, passing each message box to
 * the caller's handler until the command returns, the program ends or time runs out. The
 * destructor ends a process that is still running.
 */
#include "tests/demo/demo_program.h"

#include "tests/ui/harness/command.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"

namespace demo {

using namespace ui_test;

namespace {

constexpr DWORD POLL_MS = 5;

} // namespace

DemoProgram::~DemoProgram() {
    if (!pi_.hProcess)
        return;
    // Termination is asynchronous, so the wait gives the process up to five seconds to be really
    // gone before its handles are closed.
    if (Running()) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
}

// The time limit applies to each wait in turn, not to the whole call. When it fails after the
// process was created, the process is left to the destructor. pi_ holds one process, so use one
// object per start.
bool DemoProgram::Start(const std::wstring &exe, const std::wstring &folder, DWORD timeoutMs,
                        std::string &error) {
    // CreateProcessW may write into the command line, hence a modifiable string. The quotes keep a
    // path with spaces together as one argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &si, &pi_)) {
        error = "cannot start " + Utf8(exe) + ": error " + std::to_string(GetLastError());
        return false;
    }
    // The dialog counts once it is shown and its thread answers a sent message,
    // that is, once it waits in its modal loop.
    const bool shown = WaitUntil(
        [&] {
            for (HWND window : WindowsOfProcess(pi_.dwProcessId)) {
                wchar_t caption[256] = {};
                GetWindowTextW(window, caption, 256);
                // The class alone is not enough, because message boxes are #32770 windows too.
                if (ClassName(window) == L"#32770" && caption == MAIN_CAPTION) {
                    dialog_ = window;
                    return true;
                }
            }
            // An exit also ends the wait, so a program that fails to load is reported at once.
            // Success with dialog_ still null therefore means that the process ended.
            return !Running();
        },
        timeoutMs);
    if (!dialog_) {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        error = shown ? "the program exited with code " + std::to_string(code) +
                            " before its dialog appeared" +
                            (code == 53 ? " (53: Wine could not load it or inpout32.dll)" : "")
                      : "no dialog \"" + Utf8(MAIN_CAPTION) + "\" within " +
                            std::to_string(timeoutMs) + " ms; windows of the process:\n" +
                            DescribeWindows();
        return false;
    }
    DWORD_PTR ignored = 0;
    // WM_NULL has no effect of its own; an answer proves that the thread handles messages, and the
    // time limit keeps a hung program from blocking the caller.
    if (!SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored)) {
        error = "the dialog was shown but its thread takes no messages";
        return false;
    }
    // Under Wine with unmanaged windows the dialog comes up as the foreground
    // and active window but with its title bar drawn inactive; WM_NCACTIVATE
    // makes the frame show what it is, as the screenshots should.
    SetForegroundWindow(dialog_);
    if (!WaitUntil([&] { return GetForegroundWindow() == dialog_; }, timeoutMs)) {
        error = "the dialog does not come to the front";
        return false;
    }
    SendMessageTimeoutW(dialog_, WM_NCACTIVATE, TRUE, 0, SMTO_NORMAL, timeoutMs, &ignored);
    return true;
}

bool DemoProgram::Running() const {
    // Asks the process handle instead of the exit code, since a finished process may have returned
    // the same number as STILL_ACTIVE.
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> DemoProgram::WaitForExit(DWORD timeoutMs) {
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

std::string DemoProgram::DescribeWindows() const {
    std::string all;
    for (HWND window : WindowsOfProcess(pi_.dwProcessId))
        all += "  " + DescribeWindow(window) + "\n";
    return all.empty() ? "  (no visible windows)\n" : all;
}

ClickResult FollowClick(const DemoProgram &program, int id, const BoxHandler &handler,
                        DWORD timeoutMs) {
    ClickResult result;
    PendingClick click(program.Item(id));
    if (!click.Started()) {
        result.error = "cannot click control " + std::to_string(id) + " of the dialog";
        return result;
    }
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // Completion is checked before the program's end, so a command that has returned counts as
        // finished even if the process exits right after it.
        if (click.Done()) {
            result.finished = true;
            return result;
        }
        // A box that is not idle yet is left for a later round. One that is ready is recorded
        // before the handler runs, so the result holds it even if answering fails.
        if (HWND box = FindBox(program.ProcessId(), program.Dialog()); box && WaitIdle(box)) {
            result.boxes.push_back(ReadBox(box));
            const int answer = handler(result.boxes.back());
            if (!AnswerBox(box, answer)) {
                result.error = "cannot answer " + Describe(result.boxes.back());
                return result;
            }
            // Looks again at once, without the sleep or the deadline check, so a box that is ready
            // gets its answer even after the deadline.
            continue;
        }
        if (!program.Running()) {
            result.error = "the program ended during the command";
            return result;
        }
        if (GetTickCount64() > deadline) {
            result.error = "the command did not end within " + std::to_string(timeoutMs / 1000) +
                           " s; windows of the process:\n" + program.DescribeWindows();
            return result;
        }
        Sleep(POLL_MS);
    }
}

} // namespace demo
