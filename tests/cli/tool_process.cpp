#include "tests/cli/tool_process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

extern char **environ;

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

ToolFolder::ToolFolder() {
    std::string templ = ::testing::TempDir() + "x2816-XXXXXX";
    if (!mkdtemp(&templ[0]))
        ADD_FAILURE() << "mkdtemp " << templ;
    path_ = templ;
}

ToolFolder::~ToolFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ToolFolder::Write(const std::string &name, const Bytes &bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ToolFolder::Read(const std::string &name) const {
    const std::string text = Slurp(Path(name));
    return Bytes(text.begin(), text.end());
}

bool ToolFolder::Exists(const std::string &name) const {
    return std::filesystem::exists(Path(name));
}

std::vector<std::string> ToolFolder::Names() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

bool IsTestsOwn(const std::string &variable) {
    for (const char *prefix : {"X2816SIM_", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="})
        if (variable.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

pid_t ToolFolder::Start(const std::vector<std::string> &args, const std::vector<std::string> &env) {
    ++runs_;
    std::vector<std::string> argStrings{X2816_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argStrings)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // The simulated board's settings and the language are each test's own,
    // never the caller's: English unless the test says otherwise. The first of
    // a name counts, so the test's variables go first.
    std::vector<std::string> envStrings = env;
    for (char **e = environ; *e; ++e)
        if (!IsTestsOwn(*e))
            envStrings.push_back(*e);
    envStrings.push_back("LANG=C");
    std::vector<char *> envp;
    for (std::string &e : envStrings)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, path_.c_str());
    const std::string out = Path(".stdout"), err = Path(".stderr");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int failed = posix_spawn(&child, X2816_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        ADD_FAILURE() << "cannot start " << X2816_PATH << ": " << failed;
    return failed ? -1 : child;
}

ToolResult ToolFolder::Wait(pid_t child) {
    ToolResult r;
    int status = 0;
    if (child < 0)
        return r;
    // A tool that never ends (a watch deaf to its stop) fails the test, not the run.
    if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; },
                 std::chrono::seconds(60))) {
        ADD_FAILURE() << "x2816 did not end within 60 s; killed";
        kill(child, SIGKILL);
        if (waitpid(child, &status, 0) != child)
            return r;
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(Path(".stdout"));
    r.err = Slurp(Path(".stderr"));
    std::remove(Path(".stdout").c_str());
    std::remove(Path(".stderr").c_str());
    return r;
}

bool WaitFor(const std::function<bool()> &ready, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(2)); // a poll interval, not a settle time
    }
    return true;
}

std::string MaskTimes(const std::string &text) {
    static const std::regex time(R"((in|за) [0-9]+([.,][0-9]+)? (m?s|м?с))");
    return std::regex_replace(text, time, "$1 T");
}
