#include "platform/file_watch.h"

#include "text/messages.h"
#include "windows_error.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// How long a save may pause between its writes and still count as one change.
constexpr DWORD QUIET_MS = 30;
// The longest wait for a notification before the file is looked at anyway:
// a folder on a network share, or under Wine, may not notify at all.
constexpr DWORD LOOK_MS = 100;

// What tells one version of the file from another: its size, its last write,
// and when it was made (a new file renamed over the old one). Read without
// opening the file: an editor cannot rename over a file someone holds open.
struct Signature {
    bool present = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};

    bool operator==(const Signature &other) const {
        if (present != other.present)
            return false;
        const WIN32_FILE_ATTRIBUTE_DATA &a = data, &b = other.data;
        return !present ||
               (a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
                std::memcmp(&a.ftLastWriteTime, &b.ftLastWriteTime, sizeof(FILETIME)) == 0 &&
                std::memcmp(&a.ftCreationTime, &b.ftCreationTime, sizeof(FILETIME)) == 0);
    }
    bool operator!=(const Signature &other) const { return !(*this == other); }
};

// The tool's names are UTF-8, given to the wide calls: any name is watched,
// as the tool's files are opened.
Signature Look(const std::wstring &path) {
    Signature signature;
    signature.present =
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &signature.data) != 0;
    return signature;
}

class FolderWatch final : public FileWatch {
  public:
    FolderWatch(HANDLE change, const std::string &path)
        : change_(change), path_(Wide(path)), last_(Look(path_)) {}
    ~FolderWatch() override { FindCloseChangeNotification(change_); }

    WatchResult Wait(const std::atomic<int> &stop, int timeoutMs) override {
        const ULONGLONG start = GetTickCount64();
        while (true) {
            if (stop)
                return WatchResult::Interrupted;
            Signature now = Look(path_);
            if (now != last_) {
                // A burst of writes: wait until the file stays the same a moment.
                Signature settled;
                do {
                    settled = now;
                    WaitForSingleObject(change_, QUIET_MS);
                    FindNextChangeNotification(change_);
                    now = Look(path_);
                } while (now != settled && !stop);
                last_ = now;
                return stop ? WatchResult::Interrupted : WatchResult::Changed;
            }
            DWORD wait = LOOK_MS;
            if (timeoutMs >= 0) {
                const ULONGLONG spent = GetTickCount64() - start;
                if (spent >= static_cast<ULONGLONG>(timeoutMs))
                    return WatchResult::TimedOut;
                wait = static_cast<DWORD>(
                    std::min<ULONGLONG>(wait, static_cast<ULONGLONG>(timeoutMs) - spent));
            }
            if (WaitForSingleObject(change_, wait) == WAIT_FAILED)
                return WatchResult::Failed;
            FindNextChangeNotification(change_);
        }
    }

  private:
    HANDLE change_;
    std::wstring path_;
    Signature last_;
};

} // namespace

Result<std::unique_ptr<FileWatch>> WatchFile(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const HANDLE change = FindFirstChangeNotificationW(
        Wide(folder).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE) {
        return Fail{Say(Msg::CannotWatch, path, WindowsErrorText(GetLastError()))};
    }
    return std::unique_ptr<FileWatch>(std::make_unique<FolderWatch>(change, path));
}
