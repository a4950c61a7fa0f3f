#include "ui/raw_block_file.h"

#include "platform/win32/win32_handle.h"

#include <windows.h>

namespace {

// Only the low part of the distance is given: offsets from 0x80000000 up are
// negative distances from the start and cannot be set.
bool Seek(const Win32Handle &file, uint32_t offset) {
    return SetFilePointer(file.Get(), static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
           INVALID_SET_FILE_POINTER;
}

} // namespace

BlockMove ReadFileBlock(const wchar_t *path, uint8_t *buffer, uint32_t offset, uint32_t length) {
    Win32Handle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() || !Seek(file, offset))
        return Fail{RawFileFault::CannotOpen};
    // One request; a short count (end of file or a failure) is the answer.
    DWORD count = 0;
    ReadFile(file.Get(), buffer, length, &count, nullptr);
    if (count != length)
        return Fail{RawFileFault::CountDiffers};
    return {};
}

BlockMove WriteFileBlock(const wchar_t *path, const uint8_t *buffer, uint32_t offset,
                         uint32_t length) {
    // OPEN_ALWAYS: an existing image keeps its contents and size, a missing one starts empty.
    Win32Handle file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() || !Seek(file, offset))
        return Fail{RawFileFault::CannotOpen};
    DWORD count = 0;
    WriteFile(file.Get(), buffer, length, &count, nullptr);
    if (count != length)
        return Fail{RawFileFault::CountDiffers};
    return {};
}

std::optional<uint64_t> QueryFileSize(const wchar_t *path) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(find);
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
