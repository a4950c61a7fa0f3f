// A program of the build run as a child process with variables added to its
// environment, its stdout and stderr kept in files, for the tests to read.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Where the child's stdout and stderr go instead of the files, when set.
struct ChildStreams {
    std::string outPath; // stdout opened for writing there, e.g. /dev/full
    int errFd = -1;      // stderr onto this descriptor, e.g. a pipe's write end
};

class ChildProcess {
  public:
    // outputBase: the child writes outputBase.out and outputBase.err.
    ChildProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                 const std::string &outputBase, const ChildStreams &streams = {});
    // Kills a child still running, so no test leaves one behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal);
    // The exit code, 128 + the signal's number when a signal ended it, or -1
    // when it still runs after timeout (it is killed then).
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::string Out() const;
    std::string Err() const;

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outputBase_;
};

// Polls condition until it holds or timeout passes; false on timeout.
bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

std::string ReadFile(const std::string &path);
std::vector<std::string> ReadLines(const std::string &path);
