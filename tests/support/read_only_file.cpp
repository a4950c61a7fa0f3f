/*
 * Makes a file refuse writing and undoes that at the end. The constructor sets the read-only
 * attribute, then tries to open the file for writing; only if that still succeeds does it go on to
 * chattr. The destructor works backwards, the immutable flag first and the attribute after it. In
 * both directions RunChattr only starts the program, and polling the file itself shows whether the
 * flag has changed.
 */
#include "tests/support/read_only_file.h"

#include <cstdio>
#include <utility>

namespace {

// Limits both the wait on the process handle and the poll after it, so one chattr step can take
// about twice this, 20 seconds.
constexpr DWORD CHATTR_TIMEOUT_MS = 10000;

// OPEN_EXISTING neither creates nor truncates, so the probe leaves the contents alone. Any failure
// to open counts as refusal, whatever its cause.
bool OpensForWriting(const std::wstring &path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The condition is tested before the clock, so it runs at least once, and one that already holds
// returns without sleeping.
template <class Condition> bool PollUntil(Condition condition) {
    const ULONGLONG deadline = GetTickCount64() + CHATTR_TIMEOUT_MS;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(5);
    }
    return true;
}

// Wine's own export: the Unix name of a Windows path, on the process heap.
std::string UnixName(const std::wstring &path) {
    using ToUnix = char *(CDECL *)(const WCHAR *);
    // Windows has no such export: the lookup gives null, the result is empty, and the constructor
    // takes that to mean this is not Wine.
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char *name = toUnix ? toUnix(path.c_str()) : nullptr;
    if (!name)
        return {};
    std::string unix(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

std::wstring FromUtf8(const std::string &text) {
    // The first call only measures. The length is passed explicitly, so n counts no terminator.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(std::wstring path) : path_(std::move(path)) {
    if (!SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY)) {
        problem_ = "cannot set the read-only attribute: error " + std::to_string(GetLastError());
        return;
    }
    attributeSet_ = true;
    if (!OpensForWriting(path_))
        return;
    // Root under Wine.
    const std::string unix = UnixName(path_);
    if (unix.empty()) {
        problem_ = "a read-only file opens for writing here, and this is not Wine";
        return;
    }
    // Stored before chattr runs, so the destructor clears the flag even when the poll below timed
    // out.
    unixPath_ = unix;
    // A Unix program started from Wine gives no process to wait for: the
    // flag has taken once the file refuses writing.
    if (!RunChattr("+i") || !PollUntil([&] { return !OpensForWriting(path_); })) {
        problem_ = "a read-only file opens for writing here (Wine as root) and chattr +i on " +
                   unix + " did not stop that (no chattr, or a file system without the flag)";
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    // While the file is immutable even its attribute cannot change.
    if (!unixPath_.empty() && !(RunChattr("-i") && PollUntil([&] {
                                    // The attribute call is itself the probe: it succeeds only
                                    // once the flag is gone.
                                    return SetFileAttributesW(path_.c_str(),
                                                              FILE_ATTRIBUTE_NORMAL) != FALSE;
                                }))) {
        std::fprintf(stderr, "cannot make %s mutable again: run chattr -i on it\n",
                     unixPath_.c_str());
        return;
    }
    if (attributeSet_)
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool ReadOnlyFile::RunChattr(const char *flag) const {
    std::wstring command =
        L"/usr/bin/chattr " + FromUtf8(flag) + L" \"" + FromUtf8(unixPath_) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, so it gets the string's own buffer. True
    // means only that the program started.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    WaitForSingleObject(pi.hProcess, CHATTR_TIMEOUT_MS);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}
