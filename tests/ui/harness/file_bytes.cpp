/*
 * Reads a whole file into memory or replaces one with given bytes, each function opening and
 * closing its own Win32 handle.
 */
#include "tests/ui/harness/file_bytes.h"

#include <windows.h>

namespace ui_test {

std::optional<Bytes> ReadBytes(const std::wstring &path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    Bytes bytes;
    uint8_t chunk[65536];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file, so got has to be tested as well
    // as the result.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return bytes;
}

bool WriteBytes(const std::wstring &path, const Bytes &bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // CREATE_ALWAYS has already left the file at zero length, so empty input counts as written
    // without a WriteFile call.
    const bool ok =
        bytes.empty() ||
        (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size());
    CloseHandle(file);
    return ok;
}

} // namespace ui_test
