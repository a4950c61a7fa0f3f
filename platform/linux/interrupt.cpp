#include "platform/interrupt.h"

#include <csignal>

namespace {

// Lock-free, so the handler may set it from a signal.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
    Interrupted = true;
}

} // namespace

const std::atomic<bool> &CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    return Interrupted;
}
