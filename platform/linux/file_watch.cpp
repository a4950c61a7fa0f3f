#include "platform/file_watch.h"

#include "cli/messages.h"
#include "platform/tool_console.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// How long a save may pause between its writes and still count as one change.
constexpr int QUIET_MS = 30;
// How often a wait looks at the stop flag: poll() is not restarted after
// SIGINT, but a signal just before it would otherwise be missed.
constexpr int STOP_CHECK_MS = 100;

class InotifyWatch final : public FileWatch {
  public:
    InotifyWatch(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~InotifyWatch() override { close(fd_); }

    WatchResult Wait(const std::atomic<int> &stop, int timeoutMs) override {
        const auto start = std::chrono::steady_clock::now();
        bool changed = false;
        while (true) {
            if (stop)
                return WatchResult::Interrupted;
            int wait = changed ? QUIET_MS : STOP_CHECK_MS;
            if (!changed && timeoutMs >= 0) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                if (spent >= timeoutMs)
                    return WatchResult::TimedOut;
                wait = static_cast<int>(std::min<long long>(wait, timeoutMs - spent));
            }
            pollfd ready{fd_, POLLIN, 0};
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
    // The events waiting; how many name the file, or -1 on a failure.
    int ReadEvents() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = read(fd_, buffer, sizeof buffer);
        if (size < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        int named = 0;
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && name_ == event->name))
                ++named;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        return named;
    }

    int fd_;
    std::string name_;
};

} // namespace

Result<std::unique_ptr<FileWatch>> WatchFile(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return Fail{Say(Msg::CannotWatch, path, SystemErrorText(errno))};
    // In place: modified, closed after writing. Renamed over, or made anew:
    // moved to, created.
    if (inotify_add_watch(fd, folder.c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        const int error = errno;
        close(fd);
        return Fail{Say(Msg::CannotWatch, path, SystemErrorText(error))};
    }
    return std::unique_ptr<FileWatch>(std::make_unique<InotifyWatch>(fd, name));
}
