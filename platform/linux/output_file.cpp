#include "platform/output_file.h"

#include "cli/messages.h"
#include "platform/tool_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int MAX_LINKS = 40;

std::string Reason(int error) {
    return SystemErrorText(error);
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once every link on the way is followed, even a link
// to a file not there yet; nullopt (and errno) when that cannot be told.
std::optional<std::string> FollowLinks(std::string path) {
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0)
            return std::nullopt;
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Root may write any file: read-only means no write bit at all, as for the
// dialog's "read-only" attribute; anyone else goes by access().
bool ReadOnly(const std::string &path, const struct stat &st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

bool WriteAll(int fd, const std::string &content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new file beside the target under a unique name: removed again on every
// way out unless Keep() was called. The name is short, so any target name the
// file system allows has room beside it.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string &folder) : path_(folder + "/.x2816-XXXXXX") {
        fd_ = mkostemp(&path_[0], O_CLOEXEC); // O_EXCL: never through a link
        if (fd_ < 0)
            path_.clear();
    }
    ~TemporaryFile() {
        if (fd_ >= 0)
            close(fd_);
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int Fd() const { return fd_; }
    const std::string &Path() const { return path_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
    int fd_ = -1;
};

// Why path may not be written at all, or nothing when it may.
Status Refused(const std::string &path, const struct stat &st) {
    if (S_ISDIR(st.st_mode))
        return Fail{Say(Msg::IsADirectory, path)};
    if (S_ISREG(st.st_mode) && ReadOnly(path, st))
        return Fail{Say(Msg::ReadOnlyLeft, path)};
    return {};
}

Status WriteInPlace(const std::string &path, const std::string &content) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason(errno))};
    const bool written = WriteAll(fd, content);
    const int writeError = errno;
    if (close(fd) != 0 && written)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    if (!written)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(writeError))};
    return {};
}

} // namespace

bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status CheckOutputTarget(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {}; // missing, or a dangling link: made anew
    return Refused(path, st);
}

Status ReplaceFileContent(const std::string &path, const std::string &content) {
    const std::optional<std::string> target = FollowLinks(path);
    if (!target)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    struct stat st;
    const bool exists = stat(target->c_str(), &st) == 0;
    if (exists) {
        if (Status refused = Refused(path, st); !refused)
            return refused;
        if (!S_ISREG(st.st_mode))
            return WriteInPlace(path, content);
    }

    const std::string folder = FolderOf(*target);
    TemporaryFile temporary(folder);
    if (temporary.Fd() < 0)
        return Fail{Say(Msg::CannotCreateTemporary, folder, path, Reason(errno))};
    if (exists) {
        // The owner first: a change of owner clears the set-user-ID bits.
        if (fchown(temporary.Fd(), st.st_uid, st.st_gid) != 0)
            (void)!fchown(temporary.Fd(), static_cast<uid_t>(-1), st.st_gid);
        fchmod(temporary.Fd(), st.st_mode & 07777);
    } else {
        // mkstemp makes 0600; a new file gets what the user's umask allows.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(temporary.Fd(), 0666 & ~mask);
    }
    if (!WriteAll(temporary.Fd(), content) || fsync(temporary.Fd()) != 0 || !temporary.Close())
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    if (rename(temporary.Path().c_str(), target->c_str()) != 0)
        return Fail{Say(Msg::CannotReplace, path, Reason(errno))};
    temporary.Keep();
    return {};
}

Status WriteIntoFile(const std::string &path, uint64_t offset, const std::string &content) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (Status refused = Refused(path, st); !refused)
            return refused;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason(errno))};
    const bool written =
        lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0 && WriteAll(fd, content);
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(written ? errno : writeError))};
    return {};
}

Status WriteStandardOutput(const std::string &bytes) {
    if (WriteAll(STDOUT_FILENO, bytes))
        return {};
    return Fail{Say(Msg::OutputLost, Reason(errno))};
}
