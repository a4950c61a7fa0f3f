// The real x2816 as a child process in a folder of its own: its exit code, its
// output, and the files it leaves, for the end-to-end tests.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/mask_times.h"
#include "tests/support/wait_for.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The longest a run may take: a tool still running then is killed and fails its test.
constexpr std::chrono::seconds TOOL_RUN_LIMIT{60};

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

    // Where the child's stdin and stdout go instead of /dev/null and a file the
    // result reads: a path, e.g. a file of the folder or a terminal.
    struct Streams {
        std::string in, out;
    };

    // Starts x2816 with args in the folder, with env ("NAME=value") added to
    // this process's environment; stdout and stderr go to files.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string> &args,
                                        const std::vector<std::string> &env = {},
                                        const Streams &streams = {});
    ToolResult Wait(ChildProcess &child);
    ToolResult Run(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
                   const Streams &streams = {}) {
        return Wait(*Start(args, env, streams));
    }

    // Later runs start the tool through this command, e.g. setpriv as
    // another user, or prlimit.
    void RunThrough(const std::vector<std::string> &command) { through_ = command; }

  private:
    std::string path_;
    std::vector<std::string> through_;
};
