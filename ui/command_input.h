// The user's input while a command works with the board. The command holds
// the dialog's one thread (a whole-chip Write about 21 s), so the platform
// queues every key and click meanwhile and hands them to the next window that
// takes input: the result box, which they would close before it is seen, and
// then the dialog. While a BusyCommand lives the wait cursor shows; at its end
// the keyboard and mouse input queued meanwhile is dropped, so it must end
// right before the result box opens.
#pragma once

#include <windows.h>

class BusyCommand {
  public:
    BusyCommand();
    ~BusyCommand();
    BusyCommand(const BusyCommand &) = delete;
    BusyCommand &operator=(const BusyCommand &) = delete;

  private:
    HCURSOR previous_;
};
