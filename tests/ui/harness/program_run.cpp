/*
 * Starts the program in a run folder with its own environment, finds its main dialog and later
 * ends it, judging how it ended. Start prepares the folder, the settings and the chip file before
 * it creates the process, then polls the process's windows until the dialog is there and answers.
 * Tests then use the stored handles; Finish, called by the test or by the destructor, checks the
 * final state and clicks the exit button. An exit that WaitForExit has reported switches those
 * final checks off. The destructor ends a process that is left over and then removes or keeps the
 * folder.
 */
#include "tests/ui/harness/program_run.h"

#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>

namespace ui_test {

namespace {

// The pause between two looks at the window list while Start waits for the dialog.
constexpr DWORD POLL_MS = 5;

// The first call measures and the second converts. The length is passed explicitly, so no
// terminating zero is counted into the string; empty text returns early because the conversion
// call rejects a length of 0.
std::wstring Widen(const std::string &text, UINT codePage) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A top-level window's title as the system keeps it; GetWindowText sends
// nothing to a window of another process, so a busy program cannot block it.
std::wstring CaptionOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// A folder name unique among tests that run at the same time in one prefix.
std::wstring NewFolderName() {
    // The process id separates test processes that run side by side, and the counter separates
    // several runs within one process.
    static unsigned counter = 0;
    std::string name = "x2816ui";
    if (const auto *info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + info->test_suite_name() + "." + info->name();
    // Parameterised tests have slashes in their names, which would be path separators here:
    // Types/BoxProbe becomes Types_BoxProbe. The cast is needed because isalnum is undefined for
    // negative char values.
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            c = '_';
    name += "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    return Widen(name, CP_UTF8);
}

using Settings = std::vector<std::pair<std::wstring, std::wstring>>;

// Names of environment variables ignore case on Windows, so an override must find its target in
// any spelling.
bool SameName(const std::wstring &a, const std::wstring &b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The variables the harness sets for the program: the chip and trace files of
// a fresh folder, then the options' own.
Settings HarnessSettings(const RunOptions &options, const std::wstring &folder) {
    Settings settings;
    if (options.folder.empty())
        settings = {{L"X2816SIM_CHIP", folder + L"\\chip.bin"},
                    {L"X2816SIM_TRACE", folder + L"\\trace.txt"}};
    for (const auto &setting : options.environment) {
        // An entry of the options replaces a default or an earlier entry of the same name, so the
        // last one wins and no name occurs twice in the result.
        auto same = std::find_if(settings.begin(), settings.end(),
                                 [&](const auto &s) { return SameName(s.first, setting.first); });
        if (same != settings.end())
            same->second = setting.second;
        else
            settings.push_back(setting);
    }
    return settings;
}

// A missing variable and one set to nothing both give an empty string; Start treats both as no
// file.
std::wstring ValueOf(const Settings &settings, const std::wstring &name) {
    for (const auto &[n, value] : settings)
        if (SameName(n, name))
            return value;
    return {};
}

// Builds the block CreateProcessW expects: name=value strings, each ended by a zero, with one more
// zero after the last. Inherited variables come first, without those the settings replace, so that
// no name stands in the block with two values.
std::vector<wchar_t> EnvironmentBlock(const Settings &settings) {
    std::vector<std::wstring> lines;
    if (wchar_t *inherited = GetEnvironmentStringsW()) {
        for (const wchar_t *p = inherited; *p; p += wcslen(p) + 1) {
            const std::wstring line = p;
            // Searching from index 1 skips a leading equals sign: in "=C:=C:\dir" the separator is
            // found at 3 and the name is "=C:". A search from 0 would give an empty name.
            const size_t eq = line.find(L'=', 1); // "=C:=C:\..." lines start with '='
            const std::wstring name = line.substr(0, eq);
            const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const auto &s) {
                return SameName(s.first, name);
            });
            if (!replaced)
                lines.push_back(line);
        }
        FreeEnvironmentStringsW(inherited);
    }
    for (const auto &[name, value] : settings)
        lines.push_back(name + L"=" + value);

    std::vector<wchar_t> block;
    for (const auto &line : lines) {
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

std::string Utf8(const std::wstring &text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string narrow(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
    return narrow;
}

// "/build/a.exe" becomes "\build\a.exe" and then "Z:\build\a.exe", while "C:/a.exe" just becomes
// "C:\a.exe".
std::wstring WindowsPath(const std::string &path) {
    std::wstring wide = Widen(path, CP_UTF8);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (!wide.empty() && wide[0] == L'\\')
        wide = L"Z:" + wide;
    return wide;
}

std::wstring ProgramExe() {
#ifdef X2816PROG_EXE
    return WindowsPath(X2816PROG_EXE);
#else
    return L"x2816prog.exe";
#endif
}

namespace {

struct WindowSearch {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> found;
};

// EnumWindows offers the top-level windows of all processes, so the process id is compared here.
// Returning TRUE keeps the enumeration going; FALSE would end it at this window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    auto &search = *reinterpret_cast<WindowSearch *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.pid && (!search.visibleOnly || IsWindowVisible(window)))
        search.found.push_back(window);
    return TRUE;
}

} // namespace

// The result is a snapshot: a window in it may be gone by the time the caller uses its handle.
std::vector<HWND> WindowsOfProcess(DWORD pid, bool visibleOnly) {
    WindowSearch search{pid, visibleOnly, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Text beyond the buffer's 511 characters is cut off.
std::string DescribeWindow(HWND window) {
    char line[512];
    snprintf(line, sizeof line, "%p class \"%s\" caption \"%s\" owner %p%s",
             static_cast<void *>(window), Utf8(ClassOf(window)).c_str(),
             Utf8(CaptionOf(window)).c_str(), static_cast<void *>(GetWindow(window, GW_OWNER)),
             IsWindowVisible(window) ? "" : " hidden");
    return line;
}

// Finish comes first, while the process handle is still open and the program can be asked to
// leave. What still runs afterwards, for instance because a box is up or Start gave up waiting, is
// recorded as a failure and terminated. The folder comes last, since a live process has it as its
// working directory and may hold files in it.
ProgramRun::~ProgramRun() {
    Finish();
    if (pi_.hProcess) {
        if (Running()) {
            DesktopLock lock(DesktopLock::Mode::Shared);
            ADD_FAILURE() << "the program still runs at the end; terminating it.\n"
                          << DescribeWindows();
            TerminateProcess(pi_.hProcess, 99);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
    if (!folder_.empty() && !keepFolder_) {
        // A failed test keeps its chip and trace files to look at.
        if (::testing::Test::HasFailure()) {
            std::printf("files of this run kept in %s\n", Utf8(folder_).c_str());
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
}

// Returns false so that a caller can store the message and leave in one statement.
bool ProgramRun::Fail(std::string message) {
    error_ = std::move(message);
    return false;
}

bool ProgramRun::MakeFolder() {
    // The temporary folder's name is taken as text in the ANSI code page, unlike the test names,
    // which are converted as UTF-8.
    const std::wstring tempDir = Widen(::testing::TempDir(), CP_ACP);
    const std::wstring base =
        tempDir + (tempDir.empty() || tempDir.back() == L'\\' ? L"" : L"\\") + NewFolderName();
    // Wine reuses process ids, and a failed test leaves its folder behind.
    for (int n = 0;; ++n) {
        // The plain name is tried first, then the suffixes -1 to -100. An error other than an
        // existing folder ends the search at once, as another name would not help.
        const std::wstring folder = base + (n ? L"-" + std::to_wstring(n) : L"");
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            folder_ = folder;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS || n == 100)
            return Fail("cannot create the run folder " + Utf8(folder));
    }
}

bool ProgramRun::Start(const RunOptions &options) {
    if (!options.folder.empty()) {
        // keepFolder_ must be set together with a given folder, otherwise the destructor would
        // delete a folder that belongs to the caller.
        folder_ = options.folder;
        keepFolder_ = true;
    } else if (!MakeFolder()) {
        return false;
    }
    const Settings settings = HarnessSettings(options, folder_);
    chipPath_ = ValueOf(settings, L"X2816SIM_CHIP");
    tracePath_ = ValueOf(settings, L"X2816SIM_TRACE");
    if (options.chip) {
        // This happens in a given folder when the options do not set the variable: an inherited
        // value is not looked up, so there is no path to write to.
        if (chipPath_.empty())
            return Fail("a chip is given but X2816SIM_CHIP names no file");
        // The stream is closed at the end of this block, before the program is started and opens
        // the chip file itself.
        std::ofstream chip(std::filesystem::path(ChipPath()), std::ios::binary);
        chip.write(reinterpret_cast<const char *>(options.chip->data()),
                   static_cast<std::streamsize>(options.chip->size()));
        if (!chip)
            return Fail("cannot write the chip file " + Utf8(ChipPath()));
    }

    // The quotes keep an exe path with spaces together as the first argument. The string must stay
    // modifiable, because CreateProcessW may write to its command line.
    std::wstring commandLine = L"\"" + options.exe + L"\"";
    if (!options.arguments.empty())
        commandLine += L" " + options.arguments;
    std::vector<wchar_t> environment = EnvironmentBlock(settings);
    // The new dialog takes the activation when it is shown.
    DesktopLock lock(DesktopLock::Mode::Shared);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The environment block holds wide characters, which CREATE_UNICODE_ENVIRONMENT has to
    // announce. The run folder becomes the working directory, so relative file names of the
    // program end up there.
    if (!CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), folder_.c_str(), &si, &pi_))
        return Fail("cannot start " + Utf8(options.exe) + ": error " +
                    std::to_string(GetLastError()));

    // The dialog counts once it is shown (after WM_INITDIALOG) and its thread
    // takes a sent message, that is, once it waits in the modal loop.
    const ULONGLONG deadline = GetTickCount64() + options.startTimeoutMs;
    for (;;) {
        for (HWND window : WindowsOfProcess(pi_.dwProcessId)) {
            // The caption must match exactly, trailing space included; another #32770 window of
            // the process, such as an early error box, is not taken for the dialog.
            if (ClassOf(window) == L"#32770" && CaptionOf(window) == options.caption) {
                dialog_ = window;
                break;
            }
        }
        if (dialog_)
            break;
        DWORD code = 0;
        // Looking for an exit on each round reports an early end at once, with its code, instead
        // of after the whole time-out.
        if (GetExitCodeProcess(pi_.hProcess, &code) && code != STILL_ACTIVE)
            return Fail("the program exited with code " + std::to_string(code) +
                        " before its dialog appeared" +
                        (code == 53 ? " (53: Wine could not load it or a DLL it imports)" : ""));
        if (GetTickCount64() > deadline)
            return Fail("no dialog \"" + Utf8(options.caption) + "\" after " +
                        std::to_string(options.startTimeoutMs) + " ms; windows of the process:\n" +
                        DescribeWindows());
        Sleep(POLL_MS);
    }
    dialogThread_ = GetWindowThreadProcessId(dialog_, nullptr);
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing but has to be taken by the dialog's thread, so its return proves that
    // messages are served. The time-out applies afresh here: with 20000 ms, Start may wait about
    // 40 seconds in all.
    if (!SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, options.startTimeoutMs, &ignored))
        return Fail("the dialog was shown but its thread takes no messages");
    return true;
}

bool ProgramRun::Running() const {
    // A wait of 0 ms only asks for the state: a process handle becomes signalled when the process
    // ends, so a time-out means it still runs.
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ProgramRun::WaitForExit(DWORD timeoutMs) {
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    // Set only when an exit was really seen; after a time-out the flag stays false and Finish
    // still judges the run.
    exitSeen_ = true;
    return code;
}

void ProgramRun::Finish() {
    // A run that never showed its dialog has failed in Start already.
    if (finished_ || exitSeen_ || !dialog_)
        return;
    // Set before the checks, so that a problem reported by an explicit call is not reported again
    // when the destructor calls Finish.
    finished_ = true;
    DWORD code = 0;
    if (!Running()) {
        GetExitCodeProcess(pi_.hProcess, &code);
        ADD_FAILURE() << "the program ended by itself, with exit code " << code
                      << ", before the end of the test";
        return;
    }
    // EndDialog hides the dialog at once; the process ends a little later.
    if (!IsWindow(dialog_) || !IsWindowVisible(dialog_)) {
        ADD_FAILURE() << "the program's dialog is gone before the end of the test; windows:\n"
                      << DescribeWindows();
        return;
    }
    // An open box disables the dialog and has its own message loop, so it is reported here and no
    // exit click is tried. The process then still runs and is left to the destructor.
    if (HWND box = FindBox(pi_.dwProcessId, dialog_)) {
        ADD_FAILURE() << "a window of the dialog is still up at the end of the test: "
                      << DescribeWindow(box);
        return;
    }
    const std::optional<DWORD> exit = ClickToExit();
    if (!exit)
        ADD_FAILURE() << "the program did not end on \"Выход\"; windows:\n" << DescribeWindows();
    else
        EXPECT_EQ(*exit, 0u) << "the exit code after \"Выход\"";
}

std::optional<DWORD> ProgramRun::ClickToExit(int buttonId, DWORD timeoutMs) {
    DesktopLock lock(DesktopLock::Mode::Shared);
    // Posting returns at once, so the wait below is bounded by timeoutMs even if the click's
    // handler hangs or opens a box; a sent message would block here until the handler returned.
    PostMessageW(Item(buttonId), BM_CLICK, 0, 0);
    return WaitForExit(timeoutMs);
}

std::string ProgramRun::DescribeWindows() const {
    std::string all;
    for (HWND window : WindowsOfProcess(pi_.dwProcessId))
        all += "  " + DescribeWindow(window) + "\n";
    return all.empty() ? "  (no visible windows)\n" : all;
}

} // namespace ui_test
