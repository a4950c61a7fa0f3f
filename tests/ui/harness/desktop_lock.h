// A lock on the shared desktop, for the window tests of one Wine prefix.
//
// All window tests of a build share one Wine desktop, and under Wine a thread
// whose window loses the activation to another process loses its focus window
// too. A program starting up, a box coming or going or a program ending in one
// test therefore moves the focus away in any other. The harness takes the lock
// shared around each of those (they do not disturb one another); a test that
// follows the focus takes it exclusively for its whole run. The exclusive lock
// is taken once the other programs have caught up with what they were sent
// before, and then nothing else changes the activation meanwhile.
//
// Shared holders take one slot of a named semaphore, an exclusive holder all
// of them (under a named mutex, so that two never wait for each other's
// slots). Nested locks of the same thread cost nothing, except that an
// exclusive lock inside a shared one gives its slot back while it waits, as
// two such upgrades would otherwise wait for each other for ever.
#pragma once

namespace ui_test {

class DesktopLock {
  public:
    enum class Mode { Shared, Exclusive };
    // Exclusive unless told: the safe choice for a caller that is not sure.
    explicit DesktopLock(Mode mode = Mode::Exclusive);
    ~DesktopLock();
    DesktopLock(const DesktopLock &) = delete;
    DesktopLock &operator=(const DesktopLock &) = delete;

  private:
    Mode mode_;
};

} // namespace ui_test
