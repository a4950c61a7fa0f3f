#include "platform/file_lock.h"

// Before <windows.h>, whose FormatMessage macro would rename the tool's own.
#include "platform/win32/win32_handle.h"
#include "platform/win32/windows_error.h"
#include "text/messages.h"

#include <windows.h>

namespace {

// Windows locks are mandatory: a locked byte cannot be read or written through
// any other handle, the holder's own included. So the lock takes one byte far
// past the end of any chip file, which only another lock can meet.
constexpr DWORD LOCK_OFFSET_HIGH = 0x7FFFFFFF;

} // namespace

Result<std::unique_ptr<FileLock>, LockFailure> LockFile(const std::string &path) {
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Opened without sharing elsewhere, as an editor may hold it.
        const DWORD error = GetLastError();
        return Fail{LockFailure{error == ERROR_SHARING_VIOLATION,
                                Say(Msg::CannotOpen, path, WindowsErrorText(error))}};
    }
    OVERLAPPED at{};
    at.OffsetHigh = LOCK_OFFSET_HIGH;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return Fail{LockFailure{error == ERROR_LOCK_VIOLATION,
                                Say(Msg::CannotOpen, path, WindowsErrorText(error))}};
    }
    return std::unique_ptr<FileLock>(std::make_unique<HandleLock<Win32HandleTraits>>(h));
}
