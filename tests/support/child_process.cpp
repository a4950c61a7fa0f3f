/*
 * Starts a program with posix_spawn, waits for it with a time limit and reads back what it wrote.
 * The constructor builds the child's environment and redirections and launches it; Wait later
 * reaps it and stores the exit status and CPU time. A negative status_ means the child has not
 * been reaped yet, so Signal and the destructor test it before they use the pid. Output goes
 * through files, so a child that writes a lot can't block on a full pipe.
 */
#include "tests/support/child_process.h"
#include "tests/support/lines.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged until the spawn.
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
                           const ChildSettings &settings)
    : outputBase_(outputBase) {
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = env;
    for (char **e = environ; *e; ++e) {
        const std::string var = *e;
        bool dropped = false;
        for (const std::string &prefix : settings.dropPrefixes)
            dropped = dropped || var.rfind(prefix, 0) == 0;
        if (dropped)
            continue;
        const std::string name = var.substr(0, var.find('='));
        // The tool's language is the test's: English unless it says otherwise.
        bool overridden = name == "LANGUAGE" || name == "LC_ALL" || name == "LC_MESSAGES";
        // The "=" in the comparison stops a name from matching a longer one: for LANG,
        // "LANGUAGE=ru" gives "LANGU", which is not "LANG=".
        for (const std::string &v : env)
            overridden = overridden || v.compare(0, name.size() + 1, name + "=") == 0;
        if (!overridden)
            vars.push_back(name == "LANG" ? "LANG=C" : var);
    }
    // The child carries out these actions in the order they are added. The folder change comes
    // first, so relative paths opened after it start from workDir; the closes come last, or the
    // opens would fill those descriptors again.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!settings.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, settings.workDir.c_str());
    posix_spawn_file_actions_addopen(
        &actions, STDIN_FILENO, settings.inPath.empty() ? "/dev/null" : settings.inPath.c_str(),
        O_RDONLY, 0);
    const std::string out = settings.outPath.empty() ? outputBase + ".out" : settings.outPath;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    if (settings.errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, settings.errFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO,
            (settings.errPath.empty() ? outputBase + ".err" : settings.errPath).c_str(),
            O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const int fd : settings.closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char *> argp = Pointers(args);
    std::vector<char *> envp = Pointers(vars);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] must be a path. On failure pid_ stays -1 and
    // Started() is false.
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        pid_ = pid;
        // The system call itself: Debian 12's first <sys/pidfd.h> lacks the C
        // linkage of its declarations, so its wrapper does not link from C++.
        pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pidFd_ >= 0)
        close(pidFd_);
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0 && status_ < 0)
        kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return -1;
    if (status_ < 0) {
        // The process's descriptor becomes readable when it exits.
        pollfd exited{pidFd_, POLLIN, 0};
        const int ready = pidFd_ < 0 ? 1 : poll(&exited, 1, static_cast<int>(timeout.count()));
        if (ready == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            // Marks the child as reaped, so that no later signal goes to a pid the system may have
            // reused.
            status_ = 0;
            return -1;
        }
        int status = 0;
        rusage usage{};
        // wait4 reaps like waitpid but also gives this one child's resource usage.
        wait4(pid_, &status, 0, &usage);
        const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
        cpuSeconds_ = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        // A child ended by SIGKILL (9) gives 137.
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

// A file that can't be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string &path) {
    return Lines(ReadFile(path));
}
