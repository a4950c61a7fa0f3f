#include "platform/file_watch.h"

#include "platform/posix/fd_handle.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// How long a save may pause between its writes and still count as one change.
constexpr int QUIET_MS = 30;
// How often a wait looks at the stop flag, and for a folder that is gone: poll()
// is not restarted after SIGINT, but a signal just before it would otherwise be missed.
constexpr int STOP_CHECK_MS = 100;
// The kernel's own limit on links followed in one lookup.
constexpr int MAX_LINKS = 40;

// In place: modified, closed after writing. Renamed over, or made anew: moved
// to, created. The folder itself removed or moved away: watched again by name.
constexpr uint32_t EVENTS =
    IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF;

// A folder and the name in it that stands for the file.
struct Place {
    std::string folder, name;
    int wd = -1; // -1: the folder is not there (yet)
};

Place PlaceOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The name a link leads to in the end, even when nothing is there yet.
std::string FollowLinks(std::string path) {
    for (int links = 0; links < MAX_LINKS; ++links) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0)
            break;
        target[n] = '\0';
        const size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
    }
    return path;
}

class InotifyWatch final : public FileWatch {
  public:
    InotifyWatch(int fd, std::vector<Place> places) : fd_(fd), places_(std::move(places)) {}

    WatchResult Wait(const std::atomic<int> &stop, int timeoutMs) override {
        const auto start = std::chrono::steady_clock::now();
        bool changed = false;
        while (true) {
            if (stop)
                return WatchResult::Interrupted;
            if (Gone()) {
                if (!goneTold_) {
                    goneTold_ = true;
                    return WatchResult::FolderGone;
                }
                // Back again (make clean, then the build): the file may be new there.
                if (WatchAgain())
                    changed = true;
            }
            int wait = changed ? QUIET_MS : STOP_CHECK_MS;
            if (!changed && timeoutMs >= 0) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                if (spent >= timeoutMs)
                    return WatchResult::TimedOut;
                wait = static_cast<int>(std::min<long long>(wait, timeoutMs - spent));
            }
            pollfd ready{fd_.Get(), POLLIN, 0};
            const int n = poll(&ready, 1, wait);
            if (n < 0 && errno != EINTR)
                return WatchResult::Failed;
            if (n == 0 && changed)
                return WatchResult::Changed; // quiet again after the burst
            if (n > 0) {
                const int got = ReadEvents();
                if (got < 0)
                    return WatchResult::Failed;
                changed = changed || got > 0;
            }
        }
    }

  private:
    bool Gone() const {
        return std::any_of(places_.begin(), places_.end(), [](const Place &p) { return p.wd < 0; });
    }

    // True when a folder that was gone is watched again.
    bool WatchAgain() {
        bool back = false;
        for (Place &p : places_)
            if (p.wd < 0 && (p.wd = inotify_add_watch(fd_.Get(), p.folder.c_str(), EVENTS)) >= 0)
                back = true;
        if (!Gone())
            goneTold_ = false;
        return back;
    }

    // The events waiting; how many name the file, or -1 on a failure.
    int ReadEvents() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = read(fd_.Get(), buffer, sizeof buffer);
        if (size < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        int named = 0;
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                ++named;
                continue;
            }
            for (Place &p : places_) {
                if (p.wd != event->wd)
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // A folder moved away is still watched where it went: not there.
                    if (event->mask & IN_MOVE_SELF)
                        inotify_rm_watch(fd_.Get(), p.wd);
                    p.wd = -1;
                } else if (event->len > 0 && p.name == event->name) {
                    ++named;
                }
            }
        }
        return named;
    }

    FdHandle fd_;
    std::vector<Place> places_;
    bool goneTold_ = false;
};

} // namespace

Result<std::unique_ptr<FileWatch>> WatchFile(const std::string &path) {
    // A link is watched where it stands (it may be made to lead elsewhere) and
    // where it leads, where the file is saved.
    std::vector<Place> places{PlaceOf(path)};
    const std::string target = FollowLinks(path);
    if (target != path)
        places.push_back(PlaceOf(target));
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return Fail{Say(Msg::CannotWatch, path, SystemErrorText(errno))};
    for (Place &p : places) {
        p.wd = inotify_add_watch(fd, p.folder.c_str(), EVENTS);
        if (p.wd < 0) {
            const int error = errno;
            close(fd);
            return Fail{Say(Msg::CannotWatch, path, SystemErrorText(error))};
        }
    }
    return std::unique_ptr<FileWatch>(std::make_unique<InotifyWatch>(fd, std::move(places)));
}
