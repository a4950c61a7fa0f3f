/*
 * Spawns a program with its output going to files and follows it until it is reaped. The
 * constructor sets up arguments, environment and redirections, Wait polls through WaitUntil and
 * keeps the result, and Out and Err read the files back. A pid_ above 0 means a child was started,
 * a status_ below 0 that it is not reaped yet. The output is complete only once the child has
 * ended.
 */
#include "tests/ppdev/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// The pointers lead into strings, which must outlive them and stay unchanged. The null at the end
// is the terminator argv and envp need.
std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv,
                           const std::vector<std::string> &env, const std::string &outputBase,
                           const ChildStreams &streams)
    : outputBase_(outputBase) {
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = env;
    // The child's own variables win over the same names in ours.
    for (char **e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        // The tool's language is the test's: English unless it says otherwise.
        bool overridden = name == "LANGUAGE" || name == "LC_ALL" || name == "LC_MESSAGES";
        // The '=' is part of the match, so PATHS=x in env does not displace our PATH.
        for (const std::string &v : env)
            overridden = overridden || v.compare(0, name.size() + 1, name + "=") == 0;
        if (!overridden)
            vars.push_back(name == "LANG" ? "LANG=C" : var);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string out = streams.outPath.empty() ? outputBase + ".out" : streams.outPath;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (streams.errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.errFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (outputBase + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argp = Pointers(args);
    std::vector<char *> envp = Pointers(vars);
    pid_t pid;
    // argv[0] must be a path, as posix_spawn does not search PATH. On failure pid_ stays -1, so
    // Started is false and Wait returns -1.
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0 && status_ < 0)
        kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return -1;
    if (status_ < 0) {
        int status = 0;
        const bool ended =
            WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            // No longer negative, so the destructor and Signal leave the reaped pid alone, which
            // the system may give to another process.
            status_ = 0;
            return -1;
        }
        // Exit code 3 stays 3; death by SIGKILL, signal 9, gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
}

std::string ChildProcess::Out() const {
    return ReadFile(outputBase_ + ".out");
}

std::string ChildProcess::Err() const {
    return ReadFile(outputBase_ + ".err");
}

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it gets one try even with a timeout of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the polling interval
    }
    return true;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds nothing, so the result is empty, as for an empty file.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    // A final newline adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
