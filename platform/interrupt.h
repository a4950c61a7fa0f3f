// Ctrl-C asks a running command to stop between two bytes, never inside a
// cycle: the handler only sets a flag, which the command's progress hook reads.
// One implementation per platform, in platform/linux and platform/win32.
#pragma once

#include <atomic>

// Installs the handler (SIGINT on POSIX, the console's Ctrl-C and Ctrl-Break
// on Windows) and returns the flag it sets.
const std::atomic<bool> &CatchInterrupt();
