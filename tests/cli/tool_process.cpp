/*
 * Runs the x2816 tool as a child process in a temporary folder of its own and hands back its exit
 * code and output. A test writes input files there, starts the tool with the folder as its working
 * directory, waits for it, then looks at the files left behind. Start and Wait meet through
 * .stdout and .stderr in that folder, so two runs in one folder must not overlap.
 */
#include "tests/cli/tool_process.h"
#include "tests/support/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

ToolFolder::ToolFolder() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and templ holds the
    // real name only afterwards.
    std::string templ = ::testing::TempDir() + "x2816-XXXXXX";
    if (!mkdtemp(&templ[0]))
        ADD_FAILURE() << "mkdtemp " << templ;
    path_ = templ;
}

ToolFolder::~ToolFolder() {
    // With an error_code, remove_all reports a failed deletion there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ToolFolder::Write(const std::string &name, const Bytes &bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a tool is started.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ToolFolder::Read(const std::string &name) const {
    const std::string text = ReadFile(Path(name));
    return Bytes(text.begin(), text.end());
}

bool ToolFolder::Exists(const std::string &name) const {
    return std::filesystem::exists(Path(name));
}

std::vector<std::string> ToolFolder::Names() const {
    return FileNames<std::string>(path_);
}

std::unique_ptr<ChildProcess> ToolFolder::Start(const std::vector<std::string> &args,
                                                const std::vector<std::string> &env,
                                                const Streams &streams) {
    // Words in through_ come before the tool's path: when there are any, argv[0] is that other
    // program and x2816 its argument.
    std::vector<std::string> argv = through_;
    argv.push_back(X2816_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    // The simulated board's settings and the language are each test's own,
    // never the caller's: English unless the test says otherwise (the first of
    // a name counts).
    std::vector<std::string> vars = env;
    vars.push_back("LANG=C");
    ChildSettings settings;
    settings.workDir = path_;
    settings.dropPrefixes = {"X2816SIM_", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="};
    settings.outPath = streams.out.empty() ? Path(".stdout") : streams.out; // readable meanwhile
    settings.errPath = Path(".stderr");
    settings.inPath = streams.in;
    auto child = std::make_unique<ChildProcess>(argv, vars, Path(".run"), settings);
    if (!child->Started())
        ADD_FAILURE() << "cannot start " << argv[0];
    return child;
}

ToolResult ToolFolder::Wait(ChildProcess &child) {
    ToolResult r;
    r.exitCode = child.Wait(TOOL_RUN_LIMIT);
    // A tool that never ends (a watch deaf to its stop) fails the test, not the run.
    if (child.Started() && r.exitCode < 0)
        ADD_FAILURE() << "x2816 did not end within " << TOOL_RUN_LIMIT.count() << " s; killed";
    // Read before the removal below, which keeps one run's output from being taken for the next
    // one's.
    r.out = ReadFile(Path(".stdout"));
    r.err = ReadFile(Path(".stderr"));
    std::remove(Path(".stdout").c_str());
    std::remove(Path(".stderr").c_str());
    return r;
}
