// A stand-in for the kernel's ppdev driver behind /dev/parport0 to
// /dev/parport3, loaded with LD_PRELOAD: open, ioctl and close of those
// devices are answered here by simulated boards, one each, so the real ppdev
// adapter runs unchanged above it. Every other call goes on to the C library.
//
// Each device's settings are read when it is opened while none of its
// descriptors is open; FAKE_PARPORT_<NAME>_<N> for /dev/parportN where it is
// set, else FAKE_PARPORT_<NAME>, so the boards share what they do not set
// apart (give each its own chip, trace and log):
//   FAKE_PARPORT_OPEN_ERROR      an errno name (ENOENT, EACCES, EBUSY, ...): open fails
//                                with it (EIO for a name it does not know)
//   FAKE_PARPORT_CLAIM_ERROR     EBUSY: PPCLAIM refused; ENXIO: refused as ppdev does
//                                when another driver holds the port; NOPORT: ENXIO
//                                with no port at all (PPGETMODES then says ENODEV)
//   FAKE_PARPORT_FAIL_AFTER      n: every register access after the n-th fails with EIO
//   FAKE_PARPORT_FAULT           the board's fault, as X2816SIM_FAULT
//   FAKE_PARPORT_WRITE_CYCLE_US  the chip's write cycle, as X2816SIM_WRITE_CYCLE_US
//   FAKE_PARPORT_PART            the part in the socket, as X2816SIM_PART (a RAM
//                                never reads or writes FAKE_PARPORT_CHIP)
//   FAKE_PARPORT_CHIP            the chip, raw 2048 bytes: read at open, written at the
//                                last close (a missing file starts erased)
//   FAKE_PARPORT_TRACE           every register access, in the simulated DLL's format
//                                ("<us since open> W 378 C0"; notes start with '#')
//   FAKE_PARPORT_LOG             the call log: one line per open, close and ioctl other
//                                than a register access ("PPCLAIM ok", "open ENOENT"),
//                                and per register access that failed; "close claimed"
//                                is a close without PPRELEASE (the kernel releases
//                                then), "exit open" an exit with the device still open,
//                                "open ok as fd 1" a device opened as a standard stream
// The trace and the log are appended line by line with plain write(2), so a
// process that is killed leaves them complete up to its last call.
//
// Built without sanitizers and without the sanitized libraries, so it works
// the same in programs with a sanitizer runtime and without one.
#include "sim/board_model.h"
#include "sim/sim_settings.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr char DEVICE[] = "/dev/parport"; // and the board's number, 0 to 3
constexpr int BOARDS = 4;

// The board model answers at LPT1's port numbers, and the trace names them so.
// The model's own, not the driver's: the fake stands for the board, so a test
// shows when the driver disagrees with it.
constexpr uint16_t DATA = SIM_DATA_PORT, STATUS = SIM_STATUS_PORT, CONTROL = SIM_CONTROL_PORT;

// The C library's functions, found past this library.
template <class F> F Next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);

int RealOpen(const char *path, int flags, mode_t mode) {
    static const auto fn = Next<OpenFn>("open");
    return fn(path, flags, mode);
}

int RealClose(int fd) {
    static const auto fn = Next<CloseFn>("close");
    return fn(fd);
}

struct ErrnoName {
    const char *name;
    int value;
};
constexpr ErrnoName ERRNO_NAMES[] = {
    {"ENOENT", ENOENT}, {"ENODEV", ENODEV}, {"ENXIO", ENXIO}, {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EBUSY", EBUSY},   {"EINTR", EINTR}, {"EIO", EIO},
    {"EINVAL", EINVAL}, {"ENOTTY", ENOTTY},
};

std::optional<int> ErrnoValue(const std::string &name) {
    for (const ErrnoName &e : ERRNO_NAMES)
        if (name == e.name)
            return e.value;
    return std::nullopt;
}

std::string ErrnoText(int value) {
    for (const ErrnoName &e : ERRNO_NAMES)
        if (value == e.value)
            return e.name;
    return std::to_string(value);
}

std::string Env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The board's own setting, else the one all boards share.
std::string BoardEnv(const char *name, int board) {
    const std::string own = std::string(name) + "_" + std::to_string(board);
    if (std::getenv(own.c_str()))
        return Env(own.c_str());
    return Env(name);
}

std::wstring Widen(const std::string &text) {
    return std::wstring(text.begin(), text.end()); // the values that matter are ASCII
}

std::string Narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

class LineFile {
  public:
    void Open(const std::string &path) {
        Close();
        if (!path.empty())
            fd_ = RealOpen(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    void Close() {
        if (fd_ >= 0)
            RealClose(fd_);
        fd_ = -1;
    }
    void Line(const std::string &text) const {
        if (fd_ < 0)
            return;
        const std::string line = text + "\n";
        if (write(fd_, line.data(), line.size()) < 0) {
            // Nothing to tell it to: the test sees the line missing.
        }
    }

  private:
    int fd_ = -1;
};

uint64_t MonotonicUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

struct Handle {
    bool exclusive = false;
    bool registered = false;
    bool claimed = false;
};

// What a claim is answered with.
enum class ClaimAnswer { Grant, Busy, Refused, NoPort };

class FakeParport {
  public:
    void SetNumber(int number) { number_ = number; }

    int Open(int flags) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handles_.empty())
            Start();
        const std::string openError = Env("FAKE_PARPORT_OPEN_ERROR");
        if (!openError.empty()) {
            const int error = ErrnoValue(openError).value_or(EIO);
            Log("open " + ErrnoText(error));
            if (handles_.empty())
                Stop();
            errno = error;
            return -1;
        }
        // A real descriptor, so its number is the process's own and close works on it.
        const int fd = RealOpen("/dev/null", flags, 0);
        if (fd < 0) {
            const int error = errno;
            Log("open " + ErrnoText(error));
            if (handles_.empty())
                Stop();
            errno = error;
            return -1;
        }
        handles_[fd];
        // A program that let the device become stdin, stdout or stderr would
        // send its text out of the port.
        Log(fd <= 2 ? "open ok as fd " + std::to_string(fd) : "open ok");
        return fd;
    }

    bool Owns(int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        return handles_.count(fd) != 0;
    }

    int Ioctl(int fd, unsigned long request, void *arg) {
        std::lock_guard<std::mutex> lock(mutex_);
        Handle &h = handles_[fd];
        switch (request) {
        case PPEXCL:
            if (h.registered && !h.exclusive)
                return Fail("PPEXCL", EINVAL);
            h.exclusive = true;
            return Ok("PPEXCL");
        case PPCLAIM:
            return Claim(h);
        case PPRELEASE:
            if (!h.claimed)
                return Fail("PPRELEASE", EINVAL);
            h.claimed = false;
            return Ok("PPRELEASE");
        case PPGETMODES:
            if (claimAnswer_ == ClaimAnswer::NoPort)
                return Fail("PPGETMODES", ENODEV);
            *static_cast<unsigned int *>(arg) = PARPORT_MODE_PCSPP;
            return Ok("PPGETMODES");
        case PPWDATA:
            return Register(h, "PPWDATA", [&] {
                const uint8_t v = *static_cast<unsigned char *>(arg);
                Access('W', DATA, v);
                board_->Out(Now(), DATA, v);
            });
        case PPWCONTROL:
            return Register(h, "PPWCONTROL", [&] {
                const uint8_t v = *static_cast<unsigned char *>(arg);
                Access('W', CONTROL, v);
                board_->Out(Now(), CONTROL, v);
                // A stall the board saw is one the program sees: the call takes that long.
                if (const uint32_t stallUs = board_->TakeStallUs()) {
                    const uint64_t end = Now() + stallUs;
                    while (Now() < end) {
                    }
                }
            });
        case PPRSTATUS:
            return Register(h, "PPRSTATUS", [&] {
                const uint8_t v = board_->In(Now(), STATUS);
                Access('R', STATUS, v);
                *static_cast<unsigned char *>(arg) = v;
            });
        default: {
            char name[32];
            std::snprintf(name, sizeof name, "ioctl 0x%lX", request);
            return Fail(name, EINVAL);
        }
        }
    }

    int Close(int fd) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto it = handles_.find(fd);
        // Closing releases a claim the program left, as the kernel does; the log says so.
        Log(it->second.claimed ? "close claimed" : "close ok");
        handles_.erase(it);
        if (handles_.empty())
            Stop();
        lock.unlock();
        return RealClose(fd);
    }

    // At the process's exit with the device still open.
    void Exit() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handles_.empty())
            return;
        Log("exit open");
        Stop();
    }

  private:
    std::string Env(const char *name) const { return BoardEnv(name, number_); }

    void Start() {
        log_.Open(Env("FAKE_PARPORT_LOG"));
        trace_.Open(Env("FAKE_PARPORT_TRACE"));
        startUs_ = MonotonicUs();

        SimEnvironment env;
        env.fault = Widen(Env("FAKE_PARPORT_FAULT"));
        env.writeCycleUs = Widen(Env("FAKE_PARPORT_WRITE_CYCLE_US"));
        env.part = Widen(Env("FAKE_PARPORT_PART"));
        const SimSettings settings = ParseSimSettings(env);
        for (const std::wstring &problem : settings.problems) {
            std::string text = Narrow(problem);
            const size_t at = text.find("X2816SIM_");
            if (at != std::string::npos)
                text.replace(at, 9, "FAKE_PARPORT_");
            trace_.Line("# " + text);
        }
        board_ = std::make_unique<SimBoard>(settings.board);

        chipPath_ = Env("FAKE_PARPORT_CHIP");
        chipUsable_ = false;
        if (!chipPath_.empty() && !settings.board.ram) {
            if (board_->LoadChip(chipPath_)) {
                chipUsable_ = true;
            } else if (access(chipPath_.c_str(), F_OK) != 0) {
                chipUsable_ = true; // a new, erased chip, written at close
            } else {
                trace_.Line("# FAKE_PARPORT_CHIP is not a 2048-byte file: erased chip in "
                            "memory only");
            }
        }

        const std::string claim = Env("FAKE_PARPORT_CLAIM_ERROR");
        claimAnswer_ = claim == "EBUSY"    ? ClaimAnswer::Busy
                       : claim == "ENXIO"  ? ClaimAnswer::Refused
                       : claim == "NOPORT" ? ClaimAnswer::NoPort
                                           : ClaimAnswer::Grant;
        const std::string failAfter = Env("FAKE_PARPORT_FAIL_AFTER");
        accessesLeft_ = failAfter.empty() ? UINT64_MAX : std::strtoull(failAfter.c_str(), 0, 10);
    }

    void Stop() {
        if (board_ && chipUsable_ && !board_->SaveChip(chipPath_))
            Log("# chip file not written");
        board_.reset();
        trace_.Close();
        log_.Close();
    }

    int Claim(Handle &h) {
        if (h.claimed)
            return Fail("PPCLAIM", EINVAL);
        switch (claimAnswer_) {
        case ClaimAnswer::Busy:
            return Fail("PPCLAIM", EBUSY);
        case ClaimAnswer::Refused:
        case ClaimAnswer::NoPort:
            return Fail("PPCLAIM", ENXIO);
        case ClaimAnswer::Grant:
            break;
        }
        for (const auto &other : handles_) {
            // A second claim would wait for the first in ppdev; here it is refused at once.
            if (&other.second != &h && other.second.claimed)
                return Fail("PPCLAIM", EBUSY);
        }
        h.registered = h.claimed = true;
        Log(h.exclusive ? "PPCLAIM ok exclusive" : "PPCLAIM ok shared");
        return 0;
    }

    template <class F> int Register(Handle &h, const char *name, F access) {
        if (!h.claimed) // ppdev's answer to an access before the claim
            return Fail(std::string(name) + " unclaimed", EINVAL);
        if (accessesLeft_ == 0)
            return Fail(name, EIO);
        --accessesLeft_;
        access();
        return 0;
    }

    uint64_t Now() const { return MonotonicUs() - startUs_; }

    void Access(char kind, uint16_t port, uint8_t value) {
        char line[48];
        std::snprintf(line, sizeof line, "%llu %c %03X %02X",
                      static_cast<unsigned long long>(Now()), kind, port, value);
        trace_.Line(line);
    }

    void Log(const std::string &line) { log_.Line(line); }
    int Ok(const std::string &what) {
        Log(what + " ok");
        return 0;
    }
    int Fail(const std::string &what, int error) {
        Log(what + " " + ErrnoText(error));
        errno = error;
        return -1;
    }

    int number_ = 0; // of /dev/parportN
    std::mutex mutex_;
    std::map<int, Handle> handles_;
    std::unique_ptr<SimBoard> board_;
    std::string chipPath_;
    bool chipUsable_ = false;
    ClaimAnswer claimAnswer_ = ClaimAnswer::Grant;
    uint64_t accessesLeft_ = UINT64_MAX;
    uint64_t startUs_ = 0;
    LineFile trace_, log_;
};

FakeParport *Boards() {
    static FakeParport *boards = [] { // outlive every static destructor
        auto *made = new FakeParport[BOARDS];
        for (int i = 0; i < BOARDS; ++i)
            made[i].SetNumber(i);
        return made;
    }();
    return boards;
}

__attribute__((destructor)) void AtExit() {
    for (int i = 0; i < BOARDS; ++i)
        Boards()[i].Exit();
}

// The board behind path, or null for any other file.
FakeParport *Device(const char *path) {
    const size_t length = sizeof DEVICE - 1;
    if (!path || std::strncmp(path, DEVICE, length) != 0 || path[length] < '0' ||
        path[length] >= '0' + BOARDS || path[length + 1] != '\0')
        return nullptr;
    return &Boards()[path[length] - '0'];
}

// The board that owns fd, or null.
FakeParport *Owner(int fd) {
    for (int i = 0; i < BOARDS; ++i)
        if (Boards()[i].Owns(fd))
            return &Boards()[i];
    return nullptr;
}

mode_t ModeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

} // namespace

// Every entry to open(2) a program may reach, fortified ones included. These
// alone leave the library: the board inside it stays apart from any board the
// program has of its own.
#define FAKE_EXPORT __attribute__((visibility("default")))
extern "C" {

FAKE_EXPORT int open(const char *path, int flags, ...) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return RealOpen(path, flags, mode);
}

FAKE_EXPORT int open64(const char *path, int flags, ...) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    static const auto fn = Next<OpenFn>("open64");
    return fn(path, flags, mode);
}

FAKE_EXPORT int openat(int dir, const char *path, int flags, ...) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    static const auto fn = Next<OpenAtFn>("openat");
    return fn(dir, path, flags, mode);
}

FAKE_EXPORT int openat64(int dir, const char *path, int flags, ...) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    static const auto fn = Next<OpenAtFn>("openat64");
    return fn(dir, path, flags, mode);
}

FAKE_EXPORT int __open_2(const char *path, int flags) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    static const auto fn = Next<int (*)(const char *, int)>("__open_2");
    return fn(path, flags);
}

FAKE_EXPORT int __open64_2(const char *path, int flags) {
    if (FakeParport *board = Device(path))
        return board->Open(flags);
    static const auto fn = Next<int (*)(const char *, int)>("__open64_2");
    return fn(path, flags);
}

FAKE_EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (FakeParport *board = Owner(fd))
        return board->Ioctl(fd, request, arg);
    static const auto fn = Next<IoctlFn>("ioctl");
    return fn(fd, request, arg);
}

FAKE_EXPORT int close(int fd) {
    if (FakeParport *board = Owner(fd))
        return board->Close(fd);
    return RealClose(fd);
}

} // extern "C"
