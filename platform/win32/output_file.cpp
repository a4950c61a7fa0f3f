// The tool's names are UTF-8: the wide calls take any name.
#include "platform/output_file.h"

// Before <windows.h>, whose FormatMessage macro would rename the tool's own.
#include "platform/win32/win32_handle.h"
#include "platform/win32/windows_error.h"
#include "text/messages.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

// The carriage return is spelled out because WriteFile passes bytes on unchanged, with no text
// mode to add it.
const char RECORD_EOL[] = "\r\n";

namespace {

// Another program holding the file is the case users meet: said plainly.
std::string Reason(DWORD error) {
    // Opening a held file gives the sharing code; reading or writing a range another process has
    // locked gives the lock code.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return Say(Msg::InUseByAnotherProgram);
    return WindowsErrorText(error);
}

// The folder part of a path, where the temporary file goes: "out\a.bin" gives "out", a bare
// "a.bin" gives ".". For "C:\a.bin" the cut is at 2, just after the colon, so the backslash stays:
// "C:" alone would mean the drive's current folder, not its root.
std::string FolderOf(const std::string &path) {
    const size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos)
        return ".";
    if (path[cut] == ':' || cut == 0 || path[cut - 1] == ':')
        return path.substr(0, cut + 1); // "C:", "\", "C:\"
    return path.substr(0, cut);
}

// Writes all of content from the handle's current position. On false the callers read
// GetLastError, so nothing may come between that would change it.
bool WriteAll(HANDLE h, const std::string &content) {
    size_t done = 0;
    // One call may take only part of the bytes, so the loop goes on from done. A call that
    // succeeds but takes none counts as a failure, or the loop would never end.
    while (done < content.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(content.size() - done);
        if (!WriteFile(h, content.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

// Why path may not be written at all, or nothing when it may.
Status Refused(const std::string &path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Fail{Say(Msg::IsADirectory, path)};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Fail{Say(Msg::ReadOnlyLeft, path)};
    return {};
}

// The file a link (a reparse point) leads to, or path itself.
std::string FollowLinks(const std::string &path, DWORD attributes) {
    // GetFileAttributesW describes the link itself, not its target, so this bit is what tells the
    // two apart.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    // Access 0 asks for no data, and sharing everything avoids refusals while others use the file.
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open goes through the link to its target.
    const HANDLE h =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    wchar_t final[MAX_PATH + 8];
    const DWORD n = GetFinalPathNameByHandleW(h, final, MAX_PATH + 8, 0);
    CloseHandle(h);
    // When the buffer is too small the call returns the size it needs instead of a length, so only
    // n below the buffer size means a name was stored.
    return n > 0 && n < MAX_PATH + 8 ? Utf8(std::wstring(final, n)) : path;
}

// A new file beside the target, made exclusively under a name no other run
// uses: removed again on every way out unless Keep() was called.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string &folder) {
        static std::atomic<unsigned> made{0};
        // Process id, tick count and the counter make a clash unlikely, and CREATE_NEW turns one
        // into ERROR_FILE_EXISTS, the only error worth another name. A missing folder or denied
        // access ends the loop at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "\\.x2816-%lx-%lx-%x.tmp", GetCurrentProcessId(),
                          GetTickCount(), made++);
            path_ = folder + name;
            h_.Reset(CreateFileW(Wide(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
            error_ = GetLastError();
            if (h_.Valid() || error_ != ERROR_FILE_EXISTS)
                break;
        }
        // With nothing created there is nothing to remove: an empty path keeps the destructor from
        // deleting a file that belongs to someone else.
        if (!h_.Valid())
            path_.clear();
    }
    ~TemporaryFile() {
        // The file was opened without sharing, so it must be closed before DeleteFileW can open it
        // for deletion.
        Close();
        if (!path_.empty())
            DeleteFileW(Wide(path_).c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool Valid() const { return h_.Valid(); }
    DWORD Error() const { return error_; }
    HANDLE Get() const { return h_.Get(); }
    const std::string &Path() const { return path_; }
    bool Close() { return h_.Close(); }
    void Keep() { path_.clear(); }

  private:
    Win32Handle h_;
    std::string path_;
    DWORD error_ = 0;
};

} // namespace

bool IsFolder(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path would
    // pass for a folder without the first test.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Looks at attributes only and opens nothing, so a file held by another program shows up only at
// the write. A target that does not exist yet passes.
Status CheckOutputTarget(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    return Refused(path, attributes);
}

// Writes the content to a temporary file beside the target, then renames it over the target, so
// until the rename the old file keeps its bytes and a failure leaves it as it was.
Status ReplaceFileContent(const std::string &path, const std::string &content) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (Status refused = Refused(path, attributes); !refused)
            return refused;
    }
    // Renaming over a link would replace the link itself, so the new file goes over what the link
    // leads to.
    const std::string target = exists ? FollowLinks(path, attributes) : path;
    if (exists) {
        // A device (NUL, CON, COM1) is written in place. Opening the file for
        // writing also tells at once when another program holds it.
        Win32Handle h(CreateFileW(Wide(target).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.Valid())
            return Fail{Say(Msg::CannotOpenForWriting, path, Reason(GetLastError()))};
        // For a disk file the handle was only a probe. It does not share deletion, so it has to be
        // closed at the end of this block, or the rename below would fail.
        if (GetFileType(h.Get()) != FILE_TYPE_DISK) {
            if (WriteAll(h.Get(), content) && h.Close())
                return {};
            return Fail{Say(Msg::CannotWriteFile, path, Reason(GetLastError()))};
        }
    }

    TemporaryFile temporary(FolderOf(target));
    if (!temporary.Valid())
        return Fail{
            Say(Msg::CannotCreateTemporary, FolderOf(target), path, Reason(temporary.Error()))};
    // Flushed before the rename, so the name does not pass to data still in the cache. Closed too,
    // as the unshared handle would block the move. Close is checked because it can report an error
    // of its own.
    if (!WriteAll(temporary.Get(), content) || !FlushFileBuffers(temporary.Get()) ||
        !temporary.Close())
        return Fail{Say(Msg::CannotWriteFile, path, Reason(GetLastError()))};
    // The old file's hidden, system and archive marks go to the new one.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (exists && (attributes & kept))
        SetFileAttributesW(Wide(temporary.Path()).c_str(), attributes & kept);
    // Both names are in one folder, so this is a rename within a volume, not a copy.
    if (!MoveFileExW(Wide(temporary.Path()).c_str(), Wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        return Fail{Say(Msg::CannotReplace, path, Reason(GetLastError()))};
    // The temporary name no longer exists; forgetting it leaves the destructor nothing to delete.
    temporary.Keep();
    return {};
}

// Overwrites the file in place instead of renaming over it, for a file another program keeps open:
// the handle shares reading, writing and deletion, so it opens beside holders that share reading
// and writing.
Status ReplaceHeldFile(const std::string &path, const std::string &content) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ReplaceFileContent(path, content); // not there: no one holds it
    if (Status refused = Refused(path, attributes); !refused)
        return refused;
    Win32Handle h(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid())
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason(GetLastError()))};
    LARGE_INTEGER old{}, size{}, start{};
    size.QuadPart = static_cast<LONGLONG>(content.size());
    if (!GetFileSizeEx(h.Get(), &old))
        return Fail{Say(Msg::CannotWriteFile, path, Reason(GetLastError()))};
    // The final size first, then the bytes.
    if (size.QuadPart > old.QuadPart &&
        (!SetFilePointerEx(h.Get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(h.Get()))) {
        // Saved first, since the calls that restore the size may change the last error.
        const DWORD error = GetLastError();
        if (SetFilePointerEx(h.Get(), old, nullptr, FILE_BEGIN))
            SetEndOfFile(h.Get());
        return Fail{Say(Msg::CannotWriteFile, path, Reason(error))};
    }
    // The second SetEndOfFile cuts a longer old file: after 2048 new bytes over 8192 the position
    // is 2048, and the rest goes.
    if (!SetFilePointerEx(h.Get(), start, nullptr, FILE_BEGIN) || !WriteAll(h.Get(), content) ||
        !SetEndOfFile(h.Get()) || !FlushFileBuffers(h.Get()) || !h.Close())
        return Fail{Say(Msg::CannotWriteFile, path, Reason(GetLastError()))};
    return {};
}

// Changes only the bytes from offset on and keeps the others: 16 bytes at 256 in a 2048-byte file
// replace 256 to 271, and the length stays 2048. OPEN_ALWAYS creates a missing file and does not
// empty an existing one.
Status WriteIntoFile(const std::string &path, uint64_t offset, const std::string &content) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (Status refused = Refused(path, attributes); !refused)
            return refused;
    }
    Win32Handle h(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid())
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason(GetLastError()))};
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // A device or pipe has no position to set, so there the offset is ignored and the bytes are
    // simply sent.
    const bool seekable = GetFileType(h.Get()) == FILE_TYPE_DISK;
    if ((seekable && !SetFilePointerEx(h.Get(), at, nullptr, FILE_BEGIN)) ||
        !WriteAll(h.Get(), content) || !h.Close())
        return Fail{Say(Msg::CannotWriteFile, path, Reason(GetLastError()))};
    return {};
}

// Goes straight to the handle, past std::cout and its line-end conversion, so binary data arrives
// unchanged. The handle belongs to the process and is not closed here.
Status WriteStandardOutput(const std::string &bytes) {
    if (WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes))
        return {};
    return Fail{Say(Msg::OutputLost, WindowsErrorText(GetLastError()))};
}
