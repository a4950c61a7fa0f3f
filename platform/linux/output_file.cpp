#include "platform/output_file.h"

#include "cli/messages.h"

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
    return std::strerror(error);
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

bool Refused(const std::string &path, const struct stat &st, std::string &error) {
    if (S_ISDIR(st.st_mode)) {
        error = Say(Msg::IsADirectory, path);
        return true;
    }
    if (S_ISREG(st.st_mode) && ReadOnly(path, st)) {
        error = Say(Msg::ReadOnlyLeft, path);
        return true;
    }
    return false;
}

bool WriteInPlace(const std::string &path, const std::string &content, std::string &error) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Say(Msg::CannotOpenForWriting, path, Reason(errno));
        return false;
    }
    const bool written = WriteAll(fd, content);
    const int writeError = errno;
    if (close(fd) != 0 && written) {
        error = Say(Msg::CannotWriteFile, path, Reason(errno));
        return false;
    }
    if (!written)
        error = Say(Msg::CannotWriteFile, path, Reason(writeError));
    return written;
}

Status Done(bool ok, const std::string &error) {
    if (ok)
        return {};
    return Fail{error};
}

} // namespace

bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool CheckTarget(const std::string &path, std::string &error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return true; // missing, or a dangling link: made anew
    return !Refused(path, st, error);
}

bool Replace(const std::string &path, const std::string &content, std::string &error) {
    const std::optional<std::string> target = FollowLinks(path);
    if (!target) {
        error = Say(Msg::CannotWriteFile, path, Reason(errno));
        return false;
    }
    struct stat st;
    const bool exists = stat(target->c_str(), &st) == 0;
    if (exists && Refused(path, st, error))
        return false;
    if (exists && !S_ISREG(st.st_mode))
        return WriteInPlace(path, content, error);

    const std::string folder = FolderOf(*target);
    TemporaryFile temporary(folder);
    if (temporary.Fd() < 0) {
        error = Say(Msg::CannotCreateTemporary, folder, path, Reason(errno));
        return false;
    }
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
    if (!WriteAll(temporary.Fd(), content) || fsync(temporary.Fd()) != 0 || !temporary.Close()) {
        error = Say(Msg::CannotWriteFile, path, Reason(errno));
        return false;
    }
    if (rename(temporary.Path().c_str(), target->c_str()) != 0) {
        error = Say(Msg::CannotReplace, path, Reason(errno));
        return false;
    }
    temporary.Keep();
    return true;
}

bool WriteInto(const std::string &path, uint64_t offset, const std::string &content,
               std::string &error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && Refused(path, st, error))
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = Say(Msg::CannotOpenForWriting, path, Reason(errno));
        return false;
    }
    const bool written =
        lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0 && WriteAll(fd, content);
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = Say(Msg::CannotWriteFile, path, Reason(written ? errno : writeError));
        return false;
    }
    return true;
}

} // namespace

Status CheckOutputTarget(const std::string &path) {
    std::string error;
    const bool ok = CheckTarget(path, error);
    return Done(ok, error);
}

Status ReplaceFileContent(const std::string &path, const std::string &content) {
    std::string error;
    const bool ok = Replace(path, content, error);
    return Done(ok, error);
}

Status WriteIntoFile(const std::string &path, uint64_t offset, const std::string &content) {
    std::string error;
    const bool ok = WriteInto(path, offset, content, error);
    return Done(ok, error);
}

Status WriteStandardOutput(const std::string &bytes) {
    if (WriteAll(STDOUT_FILENO, bytes))
        return {};
    return Fail{Say(Msg::OutputLost, Reason(errno))};
}
