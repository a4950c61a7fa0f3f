// Following a command of the program from the click to its end.
//
// The program runs a command inside its dialog procedure, on its one thread,
// so the click's handling ends exactly when the command has ended. The click
// goes as BM_CLICK through SendMessageCallback: the test does not block (a box
// the command opens runs its own loop meanwhile), and the callback tells it
// when the button has returned. A posted click followed by a sent WM_NULL
// would not tell that: a thread takes sent messages before posted ones, so the
// WM_NULL can come back before the click has even been taken.
#pragma once

#include "tests/ui/harness/message_box.h"

#include <functional>
#include <string>
#include <vector>

namespace ui_test {

class ProgramRun;

// A click whose end the test can wait for.
class PendingClick {
  public:
    explicit PendingClick(HWND button);
    bool Started() const { return ticket_ != 0; }
    // Takes the test thread's messages (the callback comes as one) and says
    // whether the program has returned from the click.
    bool Done() const;

  private:
    unsigned ticket_ = 0;
};

struct CommandResult {
    bool finished = false;      // the program returned from the command
    std::vector<BoxInfo> boxes; // each box the command opened, read before it was answered
    std::vector<BoxIcon> icons; // the icon of each box, if asked for
    std::string error;          // empty unless something went wrong
};

// Chooses the button that answers a box; 0 answers with the box's default button.
// Called while the box is up and its loop runs, so the caller may look at it
// first (the demonstration takes its screenshot there).
using BoxAnswer = std::function<int(const BoxInfo &)>;

struct CommandOptions {
    BoxAnswer answer;        // default: the box's default button
    bool readIcons = false;  // tell each box's icon (slower: see IconOf)
    DWORD timeoutMs = 15000; // for the whole command, boxes included
};

// Clicks the dialog's button id and follows the command to its end, answering
// every box it opens. Any other window of the program that shows up meanwhile
// ends the wait with an error naming it.
CommandResult RunCommand(const ProgramRun &run, int id, const CommandOptions &options = {});

// One line per box, for failure messages.
std::string Describe(const CommandResult &result);

} // namespace ui_test
