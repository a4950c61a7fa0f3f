// A program run as a child process, for the tests that start the real tool or
// a probe and for the benchmarks: variables added to its environment, its
// stdout and stderr kept in files, its exit code and the CPU time it used.
// POSIX only.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSettings {
    std::string workDir;                   // the child's working folder; empty: this process's
    std::vector<std::string> dropPrefixes; // our variables starting so are not passed on
    std::string inPath;                    // stdin opened from there instead of /dev/null
    std::string outPath;     // stdout opened for writing there instead, e.g. /dev/full
    std::string errPath;     // stderr likewise
    int errFd = -1;          // stderr onto this descriptor instead, e.g. a pipe's write end
    std::vector<int> closed; // left closed in the child, as a shell's >&- does (1, 2)
};

class ChildProcess {
  public:
    // outputBase: the child writes outputBase.out and outputBase.err. The
    // child's own variables in env win over the same names in ours, and the
    // first of a name in env over a later one.
    ChildProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                 const std::string &outputBase, const ChildSettings &settings = {});
    // Kills a child still running, so no test leaves one behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Signal(int signal);
    // The exit code, 128 + the signal's number when a signal ended it, or -1
    // when it still runs after timeout (it is killed then). Returns the moment
    // the child exits.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The user and system time the child used, once Wait has seen it exit.
    double CpuSeconds() const { return cpuSeconds_; }
    std::string Out() const; // what the child wrote to outputBase.out and .err
    std::string Err() const;

  private:
    pid_t pid_ = -1;
    int pidFd_ = -1;
    int status_ = -1;
    double cpuSeconds_ = 0;
    std::string outputBase_;
};

std::string ReadFile(const std::string &path);
std::vector<std::string> ReadLines(const std::string &path);
