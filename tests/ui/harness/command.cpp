/*
 * Clicks a dialog button without blocking and polls until the click's callback has arrived,
 * answering message boxes on the way. Each click has its own ticket: the callback files it in a
 * set on the test thread, and Done looks it up there after pumping messages. RunCommand builds its
 * loop on this and stops early on a stray window, a dead program or a time-out.
 */
#include "tests/ui/harness/command.h"

#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/program_run.h"

#include <set>

namespace ui_test {

namespace {

// Tickets whose click has returned. The callbacks run on the test thread,
// inside its PeekMessage, so no lock is needed.
std::set<unsigned> &ReturnedClicks() {
    static std::set<unsigned> returned;
    return returned;
}

void CALLBACK ClickReturned(HWND, UINT, ULONG_PTR ticket, LRESULT) {
    ReturnedClicks().insert(static_cast<unsigned>(ticket));
}

void TakeMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace

PendingClick::PendingClick(HWND button) {
    // Tickets start at 1, so 0 can mean "not started". As they differ per click, a late callback
    // from a click given up on cannot finish a newer one.
    static unsigned lastTicket = 0;
    const unsigned ticket = ++lastTicket;
    TakeMessages(); // gives the test thread its message queue before the callback needs it
    if (button && SendMessageCallbackW(button, BM_CLICK, 0, 0, ClickReturned, ticket))
        ticket_ = ticket;
}

bool PendingClick::Done() const {
    TakeMessages();
    return ReturnedClicks().count(ticket_) != 0;
}

CommandResult RunCommand(const ProgramRun &run, int id, const CommandOptions &options) {
    CommandResult result;
    DesktopLock lock(DesktopLock::Mode::Shared); // boxes come and go
    HWND button = run.Item(id);
    PendingClick click(button);
    if (!click.Started()) {
        result.error = "cannot click control " + std::to_string(id) + " of the dialog";
        return result;
    }
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
    for (;;) {
        // Checked before the failure cases, so a command that has returned counts as finished even
        // if the deadline has just passed.
        if (click.Done()) {
            result.finished = true;
            return result;
        }
        // The box may exist before its thread takes messages; WaitIdle holds off reading and
        // answering until it does.
        if (HWND box = FindBox(run.ProcessId(), run.Dialog()); box && WaitIdle(box)) {
            result.boxes.push_back(ReadBox(box));
            if (options.readIcons)
                result.icons.push_back(IconOf(box));
            int answer = options.answer ? options.answer(result.boxes.back()) : 0;
            if (answer == 0)
                answer = result.boxes.back().defaultButton;
            if (!AnswerBox(box, answer)) {
                result.error = "cannot answer " + Describe(result.boxes.back());
                return result;
            }
            continue;
        }
        for (HWND window : WindowsOfProcess(run.ProcessId())) {
            // A box that opened after the FindBox call above is owned by the dialog, so it passes
            // here and is answered on the next round.
            if (window != run.Dialog() && GetWindow(window, GW_OWNER) != run.Dialog()) {
                result.error =
                    "a window not owned by the dialog appeared: " + DescribeWindow(window);
                return result;
            }
        }
        if (!run.Running()) {
            result.error = "the program ended during the command";
            return result;
        }
        if (GetTickCount64() > deadline) {
            result.error = "the command did not end within " + std::to_string(options.timeoutMs) +
                           " ms; windows of the process:\n" + run.DescribeWindows();
            return result;
        }
        Sleep(1);
    }
}

std::string Describe(const CommandResult &result) {
    std::string all = result.finished ? "finished" : "not finished";
    if (!result.error.empty())
        all += " (" + result.error + ")";
    // Icons are either absent or parallel to boxes, since RunCommand adds both before answering;
    // the size check covers runs without readIcons.
    for (size_t i = 0; i < result.boxes.size(); ++i) {
        all += "\n  " + Describe(result.boxes[i]);
        if (i < result.icons.size())
            all += std::string(", ") + Name(result.icons[i]);
    }
    return all;
}

} // namespace ui_test
