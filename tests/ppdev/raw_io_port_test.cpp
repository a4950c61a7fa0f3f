// The raw I/O port can only be tried where it must fail: a test never touches
// a real port. Without root, ioperm is refused on any Linux, and Open says so.
#include "platform/linux/raw_io_port.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(RawIoPortTest, OpenWithoutRootFailsAndNamesTheCure) {
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The tests may run as root: the child gives that up for good first.
        close(pipeFds[0]);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const auto port = RawIoPort::Open(0x378);
        const bool opened = port.Ok();
        const std::string error = opened ? std::string() : port.Error();
        if (write(pipeFds[1], error.data(), error.size()) < 0)
            _exit(2);
        _exit(opened ? 1 : 0);
    }
    close(pipeFds[1]);
    std::string error;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        error.append(chunk, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "opened without root";
    // A kernel that has port I/O refuses it; one that has none (a sandbox,
    // another architecture) says that instead.
    EXPECT_TRUE(error == "raw I/O at 0x378 needs root (or use /dev/parport0)" ||
                error == "raw I/O at 0x378 is not available on this system (use /dev/parport0)" ||
                error == "raw I/O at 0x378 exists only on x86 machines (use /dev/parport0)")
        << error;
}

} // namespace
