// A Win32 handle closed on every way out (INVALID_HANDLE_VALUE holds none).
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

struct Win32HandleTraits {
    using Type = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return CloseHandle(h) != 0; }
};
using Win32Handle = UniqueHandle<Win32HandleTraits>;
