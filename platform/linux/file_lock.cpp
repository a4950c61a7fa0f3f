#include "platform/file_lock.h"

#include "cli/messages.h"
#include "platform/tool_console.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// flock: advisory, so the holder itself still reads and writes the file by name.
class FlockLock : public FileLock {
  public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { close(fd_); } // closing lets the lock go

  private:
    int fd_;
};

} // namespace

Result<std::unique_ptr<FileLock>> LockFile(const std::string &path, bool &inUse) {
    inUse = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail{Say(Msg::CannotOpen, path, SystemErrorText(errno))};
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        inUse = error == EWOULDBLOCK;
        return Fail{Say(Msg::CannotOpen, path, SystemErrorText(error))};
    }
    return std::unique_ptr<FileLock>(std::make_unique<FlockLock>(fd));
}
