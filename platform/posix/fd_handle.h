// A file descriptor closed on every way out (-1 holds none).
#pragma once

#include "base/unique_handle.h"

#include <unistd.h>

struct FdTraits {
    using Type = int;
    static int Invalid() { return -1; }
    static bool Close(int fd) { return close(fd) == 0; }
};
using FdHandle = UniqueHandle<FdTraits>;
