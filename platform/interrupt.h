// A stop request asks a running command to stop between two bytes, never
// inside a cycle: the handler only notes which request came, and the
// command's progress hook reads it. One implementation per platform, in
// platform/linux and platform/win32.
#pragma once

#include <atomic>

// Installs the handlers and returns what they set: 0 until a stop is asked
// for, then the signal's number, the exit code being 128 + it.
// Linux: SIGINT, SIGTERM, SIGHUP and SIGQUIT, which also end a wait for input
// or output (the call fails with EINTR); SIGPIPE and SIGXFSZ are ignored, so
// output that can no longer be written, or a file past `ulimit -f`, fails as
// a write instead of ending the run.
// Windows: Ctrl-C and Ctrl-Break (as SIGINT); closing the console window,
// logging off and shutting down (as SIGTERM).
const std::atomic<int> &CatchInterrupt();

// The command has ended and the port is released. Windows ends the process
// as soon as a close, logoff or shutdown handler returns, so that handler
// waits for this (at most the system's 5 s).
void InterruptHandled();
