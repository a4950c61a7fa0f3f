/*
 * Runs the tool as a child process in a throwaway folder and collects what it prints and how it
 * exits. A ToolFolder fills its folder with the exe and the chosen library; its Start builds the
 * environment block, gives the child the write ends of two pipes and hands the read ends to a
 * ToolChild. There two threads drain the pipes into strings under one mutex, so a talkative child
 * cannot block on a full pipe while the test waits. Wait joins both threads before it copies the
 * strings, so it can be called once per child. FromCrlf then turns captured text into LF lines.
 */
#include "tests/cli_win32/tool_child.h"
#include "tests/support/file_names.h"

#include "tests/ui/harness/file_bytes.h"
#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace cli_win32 {

namespace {

std::wstring LibrarySource(Library library) {
    switch (library) {
    case Library::Simulated:
        return ui_test::WindowsPath(SIM_DLL);
    case Library::WithDriver:
        return ui_test::WindowsPath(DRIVER_DLL);
    case Library::Out32Only:
        return ui_test::WindowsPath(OUT32_ONLY_DLL);
    case Library::None:
        break;
    }
    // No library gives an empty path, which the ToolFolder constructor takes as nothing to copy.
    return std::wstring();
}

bool OursOnly(const std::wstring &entry) {
    // rfind from position 0 can match at the start only, so a variable that merely contains one of
    // these names stays. LC_ALL goes too, since EnvironmentBlock settles it itself.
    return entry.rfind(L"X2816SIM_", 0) == 0 || entry.rfind(L"X2816TEST_", 0) == 0 ||
           entry.rfind(L"LC_ALL=", 0) == 0;
}

// This process's environment less our variables, plus env, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const Environment &env) {
    std::wstring block;
    wchar_t *const strings = GetEnvironmentStringsW();
    for (const wchar_t *entry = strings; *entry; entry += wcslen(entry) + 1)
        if (!OursOnly(entry))
            block.append(entry).push_back(L'\0');
    FreeEnvironmentStringsW(strings);
    bool language = false;
    for (const auto &[name, value] : env) {
        block.append(name + L"=" + value).push_back(L'\0');
        // An LC_ALL in env counts even with an empty value: a test that wants LANG to choose must
        // not get C after it.
        language = language || name == L"LC_ALL";
    }
    // The tool's texts in English unless the test asks for its language.
    if (!language)
        block.append(L"LC_ALL=C").push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

void Drain(HANDLE pipe, std::string &into, std::mutex &guard) {
    char chunk[4096];
    DWORD got = 0;
    // ReadFile blocks until there is data and fails once the last write end is closed. The lock
    // covers the append alone, so ErrSoFar need not wait for the child to print.
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        const std::lock_guard<std::mutex> lock(guard);
        into.append(chunk, got);
    }
    CloseHandle(pipe);
}

struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    Pipe() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (CreatePipe(&read, &write, &inherit, 0))
            SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0); // only the child's end
    }
};

} // namespace

// The threads use out_, err_ and guard_ at once, so the class has to declare those before the
// threads: members are built in that order.
ToolChild::ToolChild(HANDLE process, DWORD processId, HANDLE outPipe, HANDLE errPipe)
    : process_(process), processId_(processId),
      outReader_([this, outPipe] { Drain(outPipe, out_, guard_); }),
      errReader_([this, errPipe] { Drain(errPipe, err_, guard_); }) {}

std::string ToolChild::ErrSoFar() const {
    const std::lock_guard<std::mutex> lock(guard_);
    return err_;
}

// After Wait the threads are no longer joinable and only the process handle is left to close.
// Without Wait the child is ended first, or the joins could last as long as it runs.
ToolChild::~ToolChild() {
    if (Running())
        TerminateProcess(process_, 1);
    // The pipes end with the process.
    if (outReader_.joinable())
        outReader_.join();
    if (errReader_.joinable())
        errReader_.join();
    CloseHandle(process_);
}

ToolResult ToolChild::Wait(DWORD timeoutMs) {
    ToolResult r;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        r.timedOut = true;
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, RUN_TIMEOUT_MS);
    }
    outReader_.join();
    errReader_.join();
    // A child ended above keeps exitCode at 0xFFFFFFFF, not the 1 given to TerminateProcess.
    if (!r.timedOut)
        GetExitCodeProcess(process_, &r.exitCode);
    r.out = out_;
    r.err = err_;
    return r;
}

ToolFolder::ToolFolder(Library library) {
    static int made = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes apart and the counter the folders of one process.
    // remove_all then clears what an earlier process with the same id may have left.
    path_ = std::wstring(temp) + L"x2816cli-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++made);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        ADD_FAILURE() << "cannot make " << ui_test::Utf8(path_);
    if (!CopyFileW(ui_test::WindowsPath(X2816_EXE).c_str(), Path(L"x2816.exe").c_str(), FALSE))
        ADD_FAILURE() << "cannot copy " << X2816_EXE << ": " << GetLastError();
    const std::wstring dll = LibrarySource(library);
    if (!dll.empty() && !CopyFileW(dll.c_str(), Path(L"inpout32.dll").c_str(), FALSE))
        ADD_FAILURE() << "cannot copy " << ui_test::Utf8(dll) << ": " << GetLastError();
}

ToolFolder::~ToolFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ToolFolder::Write(const std::wstring &name, const Bytes &bytes) const {
    if (!ui_test::WriteBytes(Path(name), bytes))
        ADD_FAILURE() << "cannot write " << ui_test::Utf8(Path(name));
}

std::optional<Bytes> ToolFolder::Read(const std::wstring &name) const {
    return ui_test::ReadBytes(Path(name));
}

std::vector<std::wstring> ToolFolder::Names() const {
    return FileNames<std::wstring>(path_);
}

std::unique_ptr<ToolChild> ToolFolder::Start(const std::wstring &arguments, const Environment &env,
                                             DWORD creationFlags, const std::wstring &input) const {
    const std::wstring exe = Path(L"x2816.exe");
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    std::wstring environment = EnvironmentBlock(env);
    Pipe out, err;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul =
        CreateFileW(input.empty() ? L"NUL" : Path(input).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out.write;
    si.hStdError = err.write;
    PROCESS_INFORMATION pi{};
    const BOOL started = out.read && err.read &&
                         CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                        creationFlags | CREATE_UNICODE_ENVIRONMENT, &environment[0],
                                        path_.c_str(), &si, &pi);
    const DWORD error = GetLastError();
    // The child has its own copies by now. A write end left open here would keep the readers from
    // ever seeing the end of their pipe.
    for (HANDLE h : {nul, out.write, err.write})
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started) {
        for (HANDLE h : {out.read, err.read})
            if (h)
                CloseHandle(h);
        ADD_FAILURE() << "cannot start " << ui_test::Utf8(commandLine) << ": " << error;
        return nullptr;
    }
    CloseHandle(pi.hThread);
    return std::make_unique<ToolChild>(pi.hProcess, pi.dwProcessId, out.read, err.read);
}

std::optional<std::string> FromCrlf(const std::string &text) {
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return std::nullopt;
        // Only a CR right before an LF is dropped: CR LF becomes LF, while CR CR LF keeps its
        // first CR. The LF of a pair is stepped onto here, so one met at the top of the loop had
        // no CR before it.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lf.push_back(text[i]);
    }
    return lf;
}

} // namespace cli_win32
