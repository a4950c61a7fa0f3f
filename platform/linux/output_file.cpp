#include "platform/output_file.h"

#include "platform/posix/fd_handle.h"

#include "platform/tool_console.h"
#include "text/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

const char RECORD_EOL[] = "\n";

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
        const size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Root may write any file: read-only means no write bit for anyone there;
// anyone else goes by access().
bool ReadOnly(const std::string &path, const struct stat &st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

bool WriteAll(int fd, const std::string &content) {
    size_t done = 0;
    while (done < content.size()) {
        // Not retried on EINTR: only a stop signal interrupts, and it ends a
        // write that waits (a FIFO or a pipe nobody reads).
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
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
        fd_.Reset(mkostemp(&path_[0], O_CLOEXEC)); // O_EXCL: never through a link
        if (!fd_.Valid())
            path_.clear();
    }
    ~TemporaryFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int Fd() const { return fd_.Get(); }
    const std::string &Path() const { return path_; }
    bool Close() { return fd_.Close(); }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
    FdHandle fd_;
};

// Why path may not be written at all, or nothing when it may.
Status Refused(const std::string &path, const struct stat &st) {
    if (S_ISDIR(st.st_mode))
        return Fail{Say(Msg::IsADirectory, path)};
    if (S_ISREG(st.st_mode) && ReadOnly(path, st))
        return Fail{Say(Msg::ReadOnlyLeft, path)};
    return {};
}

// How a file takes its new content.
enum class Placement {
    New,     // not there: a temporary file renamed into place
    Replace, // a temporary file with its owner, attributes and mode renamed over it
    InPlace, // written over, its final size reserved first
    Device,  // not a regular file: written as it is
};

struct OutputPlan {
    std::string target; // with every link followed
    Placement placement = Placement::New;
    struct stat st {}; // the file there, unless New
};

bool InProcessGroups(gid_t gid) {
    if (gid == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
    return n > 0 && getgroups(n, groups.data()) == n &&
           std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// A file that a new one renamed over it would not stand for: a hard link (its
// other names would keep the old bytes); a folder without write permission (no
// new file there); a file the new one could not be given as it stands, being
// another user's or of a group this user is not in (and in a sticky folder the
// rename is refused). Root may give any owner and rename anywhere.
bool MustStayInPlace(const std::string &folder, const struct stat &st) {
    if (st.st_nlink > 1 || access(folder.c_str(), W_OK | X_OK) != 0)
        return true;
    const uid_t me = geteuid();
    return me != 0 && (st.st_uid != me || !InProcessGroups(st.st_gid));
}

// What writing path would do, found out before the port is opened: a link
// loop, a name too long or a folder that is not there fails here, not after
// the chip was read.
Result<OutputPlan> Plan(const std::string &path) {
    const std::optional<std::string> target = FollowLinks(path);
    if (!target)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    OutputPlan plan;
    plan.target = *target;
    const std::string folder = FolderOf(*target);
    if (stat(target->c_str(), &plan.st) == 0) {
        if (Status refused = Refused(path, plan.st); !refused)
            return Fail{refused.Error()};
        plan.placement = !S_ISREG(plan.st.st_mode)          ? Placement::Device
                         : MustStayInPlace(folder, plan.st) ? Placement::InPlace
                                                            : Placement::Replace;
        return plan;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return Fail{Say(Msg::CannotCreateTemporary, folder, path, Reason(errno))};
    return plan;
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

// A regular file written over: the file itself stays, with its owner, links,
// attributes and ACL. Its final size is reserved first, so a full disk (or
// `ulimit -f`) fails before a byte changes; a failure in the write itself
// can leave it half new.
Status WriteOver(const std::string &path, const OutputPlan &plan, const std::string &content) {
    const int fd = open(plan.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason(errno))};
    const auto size = static_cast<off_t>(content.size());
    const off_t oldSize = plan.st.st_size;
    int error = content.empty() ? 0 : posix_fallocate(fd, 0, size);
    if (error != 0 && size > oldSize)
        (void)!ftruncate(fd, oldSize); // what the reservation may have added
    else if (error == 0 && !(WriteAll(fd, content) && ftruncate(fd, size) == 0 && fsync(fd) == 0))
        error = errno;
    // A write clears the set-user-ID and set-group-ID bits: the owner (or
    // root) puts them back, after the data.
    if (error == 0 && (geteuid() == 0 || geteuid() == plan.st.st_uid))
        fchmod(fd, plan.st.st_mode & 07777);
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return Fail{Say(Msg::CannotWriteFile, path, Reason(error))};
    return {};
}

std::vector<std::string> AttributeNames(ssize_t (*list)(const char *, char *, size_t),
                                        const char *path) {
    std::vector<char> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(path, nullptr, 0);
        if (size <= 0)
            return {}; // none, or a file system without extended attributes
        names.resize(static_cast<size_t>(size));
        const ssize_t got = list(path, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) // ERANGE: the list grew meanwhile
            return {};
    }
    std::vector<std::string> split;
    for (size_t at = 0; at < names.size();) {
        split.emplace_back(names.data() + at);
        at += split.back().size() + 1;
    }
    return split;
}

// The old file's extended attributes onto the new one, the POSIX ACL
// (system.posix_acl_access) among them, as `cp --preserve=all` keeps them;
// and none that the folder's default ACL gave the new file but the old one
// had not. False when one could not be carried over: the new file would not
// stand for the old. SELinux labels (security.*) are the system's to give.
bool CopyAttributes(const std::string &from, const TemporaryFile &to) {
    const std::vector<std::string> old = AttributeNames(listxattr, from.c_str());
    for (const std::string &name : AttributeNames(listxattr, to.Path().c_str()))
        if (std::find(old.begin(), old.end(), name) == old.end() &&
            fremovexattr(to.Fd(), name.c_str()) != 0 && name.rfind("security.", 0) != 0)
            return false;
    for (const std::string &name : old) {
        std::vector<char> value(256);
        ssize_t size = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE) {
            size = getxattr(from.c_str(), name.c_str(), nullptr, 0);
            value.resize(size > 0 ? static_cast<size_t>(size) : 0);
            size = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        }
        const bool copied = size >= 0 && fsetxattr(to.Fd(), name.c_str(), value.data(),
                                                   static_cast<size_t>(size), 0) == 0;
        if (!copied && name.rfind("security.", 0) != 0)
            return false;
    }
    return true;
}

} // namespace

bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status CheckOutputTarget(const std::string &path) {
    const Result<OutputPlan> plan = Plan(path);
    if (!plan)
        return Fail{plan.Error()};
    return {};
}

Status ReplaceFileContent(const std::string &path, const std::string &content) {
    const Result<OutputPlan> plan = Plan(path);
    if (!plan)
        return Fail{plan.Error()};
    switch (plan->placement) {
    case Placement::Device:
        return WriteInPlace(path, content);
    case Placement::InPlace:
        return WriteOver(path, *plan, content);
    case Placement::New:
    case Placement::Replace:
        break;
    }

    const bool exists = plan->placement == Placement::Replace;
    const struct stat &st = plan->st;
    const std::string folder = FolderOf(plan->target);
    TemporaryFile temporary(folder);
    if (temporary.Fd() < 0)
        return Fail{Say(Msg::CannotCreateTemporary, folder, path, Reason(errno))};
    if (!WriteAll(temporary.Fd(), content))
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    // After the data, as a write clears the set-user-ID and set-group-ID
    // bits; the owner first, as a change of owner clears them too; the ACL
    // before the mode, whose group bits are then the ACL's mask again.
    if (exists) {
        if (fchown(temporary.Fd(), st.st_uid, st.st_gid) != 0 ||
            !CopyAttributes(plan->target, temporary) ||
            fchmod(temporary.Fd(), st.st_mode & 07777) != 0)
            return WriteOver(path, *plan, content); // as it stands, or not at all
    } else {
        // mkstemp makes 0600; a new file gets what the user's umask allows.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(temporary.Fd(), 0666 & ~mask);
    }
    if (fsync(temporary.Fd()) != 0 || !temporary.Close())
        return Fail{Say(Msg::CannotWriteFile, path, Reason(errno))};
    if (rename(temporary.Path().c_str(), plan->target.c_str()) != 0)
        return Fail{Say(Msg::CannotReplace, path, Reason(errno))};
    temporary.Keep();
    return {};
}

Status ReplaceHeldFile(const std::string &path, const std::string &content) {
    return ReplaceFileContent(path, content); // the holder's lock is taken again on the new file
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
