// The demonstration that ./run.sh gives without a display: the real program
// against the simulated board, driven through its dialog as a user would,
// with each step, each message box and a screenshot of it.
//   x2816demo.exe <run folder>
//       The folder holds x2816prog.exe, the simulated inpout32.dll and the
//       2048-byte image sample.bin; the program runs there (X2816SIM_CHIP as
//       inherited). Programs the sample, compares it, reads the chip back into
//       readback.bin, shows the extra parameters, and saves BMP screenshots
//       into <run folder>\screenshots\. Exit code 0 only if every step gave
//       the expected message box and readback.bin equals sample.bin.
//   x2816demo.exe --screenshots <folder>
//       Only the dialog as it starts and with the extra parameters shown, as
//       dialog.bmp and dialog-extra.bmp in <folder> (which holds the program).
#include "tests/ui/harness/command.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"
#include "tools/demo/screenshot.h"
#include "ui/resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using ui_test::BoxInfo;
using ui_test::Utf8;

constexpr DWORD START_TIMEOUT_MS = 20000;
constexpr DWORD COMMAND_TIMEOUT_MS = 20000;
// A whole chip at 10 ms per byte takes about 21 s, the read-back included.
constexpr DWORD WRITE_TIMEOUT_MS = 120000;
constexpr DWORD EXIT_TIMEOUT_MS = 10000;
constexpr size_t CHIP_BYTES = 2048;

const std::wstring BOX_CAPTION = L"Программатор";

using Bytes = std::vector<uint8_t>;

void Say(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The harness reports through GoogleTest (ADD_FAILURE), as the window tests
// want it. No test runs here: each report becomes an ERROR line, and the
// demonstration fails.
class HarnessReports : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult &result) override {
        if (!result.failed())
            return;
        // "Failed\n" heads the message of ADD_FAILURE.
        std::string message = result.message();
        if (message.rfind("Failed\n", 0) == 0)
            message.erase(0, 7);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        Say("ERROR: " + message);
    }
};

std::optional<Bytes> ReadBytes(const std::wstring &path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A label as the user reads it: without the '&' of the access key.
std::string Label(HWND control) {
    const std::wstring text = ui_test::Text(control);
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && ++i == text.size())
            break;
        shown += text[i]; // "&&" shows one '&'
    }
    return Utf8(shown);
}

double SecondsSince(ULONGLONG tick) {
    return (GetTickCount64() - tick) / 1000.0;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// A box the step expects, and what the user does with it.
struct ExpectedBox {
    std::wstring text;
    int answer;                        // the button pressed
    const wchar_t *screenshot;         // saved under screenshots\, or null
    const char *afterAnswer = nullptr; // said once the button is pressed
};

class Demonstration {
  public:
    Demonstration(std::wstring folder, std::wstring shots)
        : folder_(std::move(folder)), shots_(std::move(shots)) {}

    bool Start() {
        ui_test::RunOptions options;
        options.exe = folder_ + L"\\x2816prog.exe";
        options.folder = folder_; // X2816SIM_CHIP as inherited
        options.startTimeoutMs = START_TIMEOUT_MS;
        Say("Starting " + Utf8(options.exe) + " in " + Utf8(folder_));
        if (!program_.Start(options))
            return Fatal(program_.Error());
        // Under Wine with unmanaged windows the dialog comes up as the
        // foreground and active window but with its title bar drawn inactive;
        // WM_NCACTIVATE makes the frame show what it is, as the screenshots should.
        const HWND dialog = program_.Dialog();
        SetForegroundWindow(dialog);
        if (!WaitFor([&] { return GetForegroundWindow() == dialog; },
                     std::chrono::milliseconds(START_TIMEOUT_MS)))
            return Fatal("the dialog does not come to the front");
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(dialog, WM_NCACTIVATE, TRUE, 0, SMTO_NORMAL, START_TIMEOUT_MS,
                            &ignored);
        Say("  the dialog \"" + Utf8(ui_test::MAIN_CAPTION) + "\" is up");
        return true;
    }

    // Saves the dialog (with a box over it, if any) as shots_\name.
    bool Shot(const wchar_t *name, HWND box = nullptr) {
        std::vector<HWND> windows = {program_.Dialog()};
        if (box)
            windows.push_back(box);
        const std::wstring path = shots_ + L"\\" + name;
        if (const Status saved = demo::SaveScreenshot(windows, path); !saved)
            return Fatal("screenshot " + Utf8(name) + ": " + saved.Error());
        Say("    screenshot " + Utf8(path));
        return true;
    }

    bool SetField(int id, const char *name, const std::wstring &text) {
        if (!ui_test::SetText(program_.Item(id), text) || ui_test::Text(program_.Item(id)) != text)
            return Fatal(std::string("cannot set the ") + name);
        Say(std::string("  set the ") + name + " to \"" + Utf8(text) + "\"");
        return true;
    }

    // Clicks the button and follows the command, answering each box as expected;
    // false only when the demonstration cannot go on.
    bool Click(int id, const std::vector<ExpectedBox> &expected, DWORD timeoutMs) {
        Say("  click \"" + Label(program_.Item(id)) + "\"");
        size_t index = 0;
        ULONGLONG since = GetTickCount64();
        bool shotFailed = false;
        auto onBox = [&](const BoxInfo &box) {
            PrintBox(box, SecondsSince(since));
            // A box not expected gets its default button, as a careful user would press.
            const int fallback = box.defaultButton ? box.defaultButton : box.buttons.front();
            const std::string pressFallback =
                "    press \"" + Label(GetDlgItem(box.window, fallback)) + "\"";
            if (index >= expected.size()) {
                Unexpected("    NOT EXPECTED: no further box");
                Say(pressFallback);
                return fallback;
            }
            const ExpectedBox &e = expected[index++];
            if (box.text != e.text || box.caption != BOX_CAPTION) {
                Unexpected("    NOT EXPECTED: the box should say \"" + Utf8(e.text) +
                           "\" with the caption \"" + Utf8(BOX_CAPTION) + "\"");
                Say(pressFallback);
                return fallback;
            }
            if (e.screenshot && !Shot(e.screenshot, box.window))
                shotFailed = true;
            Say("    press \"" + Label(GetDlgItem(box.window, e.answer)) + "\"");
            if (e.afterAnswer)
                Say(e.afterAnswer);
            since = GetTickCount64();
            return e.answer;
        };
        ui_test::CommandOptions options;
        options.answer = onBox;
        options.timeoutMs = timeoutMs;
        const ui_test::CommandResult result = ui_test::RunCommand(program_, id, options);
        if (!result.finished)
            return Fatal(result.error);
        if (index < expected.size())
            Unexpected("  NOT EXPECTED: the command ended without the box \"" +
                       Utf8(expected[index].text) + "\"");
        return !shotFailed;
    }

    bool ShowExtraParameters(const wchar_t *shot) {
        const HWND box = program_.Item(IDC_EXTRA);
        if (!Click(IDC_EXTRA, {}, COMMAND_TIMEOUT_MS))
            return false;
        const bool shown = WaitFor([&] {
            return ui_test::CheckState(box) == BST_CHECKED &&
                   IsWindowVisible(program_.Item(IDC_LENGTH));
        });
        if (!shown)
            return Fatal("the extra parameter fields did not show up");
        Say("  the file offset, chip offset and length fields are shown");
        return Shot(shot);
    }

    bool Exit() {
        Say("  click \"" + Label(program_.Item(IDCANCEL)) + "\"");
        const std::optional<DWORD> code = program_.ClickToExit(IDCANCEL, EXIT_TIMEOUT_MS);
        if (!code)
            return Fatal("the program did not exit within " + std::to_string(EXIT_TIMEOUT_MS) +
                         " ms");
        Say("  the program exited with code " + std::to_string(*code));
        if (*code != 0)
            Unexpected("  NOT EXPECTED: exit code 0");
        return true;
    }

    void Unexpected(const std::string &line) {
        Say(line);
        allExpected_ = false;
    }
    bool AllExpected() const { return allExpected_; }
    HWND Item(int id) const { return program_.Item(id); }

  private:
    bool Fatal(const std::string &error) {
        Say("ERROR: " + error);
        return false;
    }

    void PrintBox(const BoxInfo &box, double seconds) {
        Say("    message box \"" + Utf8(box.caption) + "\" (after " + Seconds(seconds) + "): \"" +
            Utf8(box.text) + "\"");
        std::string buttons;
        for (int id : box.buttons)
            buttons += "[" + Label(GetDlgItem(box.window, id)) + "] ";
        const std::string defaultLabel =
            box.defaultButton ? Label(GetDlgItem(box.window, box.defaultButton)) : "none";
        Say("      buttons " + buttons + "(default: " + defaultLabel + ")" +
            (box.hasIcon ? ", with an icon" : ", no icon"));
    }

    ui_test::ProgramRun program_;
    std::wstring folder_, shots_;
    bool allExpected_ = true;
};

std::wstring ChipFilePath(const std::wstring &folder) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(L"X2816SIM_CHIP", value, 1024);
    if (n == 0 || n >= 1024)
        return folder + L"\\x2816sim-chip.bin";
    return ui_test::WindowsPath(Utf8(value));
}

void DescribeChip(const std::wstring &chipPath, const Bytes &sample) {
    const std::optional<Bytes> chip = ReadBytes(chipPath);
    std::string state;
    if (!chip)
        state = "does not exist yet: the board starts with an erased chip";
    else if (*chip == sample)
        state = "already holds the sample (kept from an earlier run)";
    else if (chip->size() == CHIP_BYTES && *chip == Bytes(CHIP_BYTES, 0xFF))
        state = "holds an erased chip (all bytes FF)";
    else
        state = "holds " + std::to_string(chip->size()) + " bytes that differ from the sample";
    Say("Chip file " + Utf8(chipPath) + " " + state);
}

// The read-back file against the sample, byte for byte: empty if they are
// equal, else what differs.
std::string CompareFiles(const std::wstring &folder) {
    const std::optional<Bytes> sample = ReadBytes(folder + L"\\sample.bin");
    const std::optional<Bytes> readback = ReadBytes(folder + L"\\readback.bin");
    if (!sample || !readback)
        return std::string("cannot read ") + (sample ? "readback.bin" : "sample.bin");
    for (size_t i = 0; i < sample->size() && i < readback->size(); ++i) {
        if ((*sample)[i] != (*readback)[i]) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "first difference at offset 0x%03zX: sample.bin %02X, readback.bin %02X",
                          i, (*sample)[i], (*readback)[i]);
            return text;
        }
    }
    if (sample->size() != readback->size())
        return "readback.bin has " + std::to_string(readback->size()) + " bytes, sample.bin " +
               std::to_string(sample->size());
    return {};
}

int RunDemonstration(const std::wstring &folder) {
    const std::wstring shots = folder + L"\\screenshots";
    CreateDirectoryW(shots.c_str(), nullptr);
    const std::optional<Bytes> sample = ReadBytes(folder + L"\\sample.bin");
    if (!sample || sample->size() != CHIP_BYTES) {
        Say("ERROR: " + Utf8(folder) + "\\sample.bin must be a " + std::to_string(CHIP_BYTES) +
            "-byte image");
        return 2;
    }
    DescribeChip(ChipFilePath(folder), *sample);

    Demonstration d(folder, shots);
    if (!d.Start() || !d.Shot(L"01-start.bmp"))
        return 1;

    Say("");
    Say("Program the sample into the chip");
    if (!d.SetField(IDC_PATH, "path field", L"sample.bin"))
        return 1;
    Say("  the delay field says " + Utf8(ui_test::Text(d.Item(IDC_DELAY))) + " ms per byte");
    const char *programming = "    programming 2048 bytes, each followed by the delay "
                              "(about 21 s at 10 ms), then reading them back...";
    if (!d.Click(IDC_WRITE,
                 {{L"Нажмите 'Да' для выполнения записи", IDYES, L"02-question.bmp", programming},
                  {L"Запись успешно завершена!", IDOK, L"03-written.bmp"}},
                 WRITE_TIMEOUT_MS))
        return 1;

    Say("");
    Say("Compare the chip with the file");
    if (!d.Click(IDC_COMPARE, {{L"Данные совпадают!", IDOK, L"04-compare.bmp"}},
                 COMMAND_TIMEOUT_MS))
        return 1;

    Say("");
    Say("Read the chip back into a new file");
    const std::wstring readback = folder + L"\\readback.bin";
    if (DeleteFileW(readback.c_str()))
        Say("  deleted readback.bin of an earlier run");
    if (!d.SetField(IDC_PATH, "path field", L"readback.bin") ||
        !d.Click(IDC_READ, {{L"Данные успешно записаны в файл!", IDOK, L"05-read.bmp"}},
                 COMMAND_TIMEOUT_MS))
        return 1;
    if (const std::string difference = CompareFiles(folder); !difference.empty())
        d.Unexpected("  NOT EXPECTED: " + difference);
    else
        Say("  readback.bin equals sample.bin (" + std::to_string(CHIP_BYTES) + " bytes)");

    Say("");
    Say("Show the extra parameters");
    if (!d.ShowExtraParameters(L"06-extra.bmp"))
        return 1;

    Say("");
    Say("Close the program");
    if (!d.Exit())
        return 1;
    Say("");
    Say(d.AllExpected() ? "Demonstration done: every step gave the expected result."
                        : "Demonstration done, but some steps did not give the expected result.");
    return d.AllExpected() ? 0 : 1;
}

int TakeReadmeScreenshots(const std::wstring &folder) {
    Demonstration d(folder, folder);
    if (!d.Start() || !d.Shot(L"dialog.bmp") || !d.ShowExtraParameters(L"dialog-extra.bmp") ||
        !d.Exit())
        return 1;
    return d.AllExpected() ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    SetConsoleOutputCP(CP_UTF8);
    const bool readme = argc == 3 && std::wstring(argv[1]) == L"--screenshots";
    if (argc != 2 && !readme) {
        Say("usage: x2816demo.exe <run folder>\n"
            "       x2816demo.exe --screenshots <folder>");
        return 2;
    }
    // run.sh passes a Unix path; Wine's drive Z: is the Unix root.
    std::wstring folder = ui_test::WindowsPath(Utf8(argv[argc - 1]));
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new HarnessReports);
    const int code = readme ? TakeReadmeScreenshots(folder) : RunDemonstration(folder);
    if (code == 0 && ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed())
        return 1;
    return code;
}
