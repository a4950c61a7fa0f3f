#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace {

// Lock-free, so the handler may set it from a signal.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
    int none = 0;
    requested.compare_exchange_strong(none, signal); // the first request names the exit code
}

} // namespace

const std::atomic<int> &CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a stop ends a wait on input or output (a terminal, a
    // pipe or a FIFO with nobody at its other end) with EINTR, instead of
    // noting the request and waiting on.
    action.sa_flags = 0;
    // A dropped ssh session sends SIGHUP, a service manager or kill SIGTERM.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past `ulimit -f` fails with EFBIG, which the writer
    // handles (the temporary file removed), instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    return requested;
}

void InterruptHandled() {}
