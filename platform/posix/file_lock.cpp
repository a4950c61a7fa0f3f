#include "platform/file_lock.h"

#include "platform/posix/fd_handle.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

Result<std::unique_ptr<FileLock>, LockFailure> LockFile(const std::string &path) {
    // The holder saves the file by renaming a new one over it: a lock taken
    // on the old one meanwhile holds nothing, and is taken again on the new.
    for (int attempt = 0;; ++attempt) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return Fail{LockFailure{false, Say(Msg::CannotOpen, path, SystemErrorText(errno))}};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            return Fail{LockFailure{error == EWOULDBLOCK,
                                    Say(Msg::CannotOpen, path, SystemErrorText(error))}};
        }
        struct stat held, named;
        if (attempt < 10 && fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
            (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
            close(fd);
            continue;
        }
        // flock: advisory, so the holder itself still reads and writes the file by name.
        return std::unique_ptr<FileLock>(std::make_unique<HandleLock<FdTraits>>(fd));
    }
}
