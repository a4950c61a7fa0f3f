// The real x2816 as a child process in a folder of its own: its exit code, its
// output, and the files it leaves, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ToolResult {
    int exitCode = -1; // 128 + the signal when one ended it
    std::string out, err;
};

class ToolFolder {
  public:
    ToolFolder();  // a new, empty folder under the test's temporary directory
    ~ToolFolder(); // removed with everything in it
    ToolFolder(const ToolFolder &) = delete;
    ToolFolder &operator=(const ToolFolder &) = delete;

    std::string Path(const std::string &name) const { return path_ + "/" + name; }
    void Write(const std::string &name, const Bytes &bytes) const;
    Bytes Read(const std::string &name) const; // empty when missing
    bool Exists(const std::string &name) const;
    std::vector<std::string> Names() const;

    // Starts x2816 with args in the folder, with env ("NAME=value") added to
    // this process's environment; stdout and stderr go to files.
    pid_t Start(const std::vector<std::string> &args, const std::vector<std::string> &env = {});
    ToolResult Wait(pid_t child);
    ToolResult Run(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
        return Wait(Start(args, env));
    }

  private:
    std::string path_;
    int runs_ = 0;
};

// Polls until ready() or the time-out; true when ready.
bool WaitFor(const std::function<bool()> &ready, std::chrono::milliseconds timeout);

// Durations in a summary line replaced by T: "... in 20.6 s" -> "... in T".
std::string MaskTimes(const std::string &text);
