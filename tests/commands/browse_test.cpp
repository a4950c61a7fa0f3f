// "Файл": the platform's open-file dialog, driven like a user does it. The
// chosen name goes into the path field and the file's size, in hex, into the
// length field, whether that field is shown or not.
#include "tests/commands/command_run.h"
#include "tests/ui/harness/desktop_lock.h"
#include "tests/ui/harness/dialog_access.h"
#include "ui/resource.h"

#include <windows.h>
#include <winioctl.h>

#include <functional>

namespace cmd_test {
namespace {

using namespace ui_test;

// Controls of the open-file dialog (the platform's template).
constexpr int FILE_NAME_BOX = 1148; // ComboBoxEx32
constexpr int FILE_TYPE_BOX = 1136; // combo box of the filters

const std::vector<std::wstring> FILTERS = {L"Бинарные файлы (*.bin,*.rom)", L"Все файлы"};

// What the open-file dialog showed when it came up.
struct FileDialogSeen {
    bool opened = false;
    std::wstring caption;
    std::wstring fileName;             // the file-name box's text
    std::vector<std::wstring> filters; // the file type box's items
    int filter = -1;                   // the one selected
};

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const LRESULT count = Send(combo, CB_GETCOUNT).value_or(0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(static_cast<size_t>(Send(combo, CB_GETLBTEXTLEN, i).value_or(0)) + 1,
                          L'\0');
        const LRESULT n =
            Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data())).value_or(0);
        item.resize(n > 0 ? static_cast<size_t>(n) : 0);
        items.push_back(item);
    }
    return items;
}

// Types a full path (the dialog's folder is whatever the prefix used last) and presses Open.
bool ChooseFile(HWND fileDialog, const std::wstring &path) {
    return SetText(GetDlgItem(fileDialog, FILE_NAME_BOX), path) && AnswerBox(fileDialog, IDOK);
}

bool Cancel(HWND fileDialog) {
    return AnswerBox(fileDialog, IDCANCEL);
}

// Picks a filter as a user does from the list: the selection, then the
// notifications of a list closed on it (the dialog acts on CBN_SELENDOK).
bool PickFilter(HWND fileDialog, int index) {
    HWND combo = GetDlgItem(fileDialog, FILE_TYPE_BOX);
    if (Send(combo, CB_SETCURSEL, index).value_or(CB_ERR) != index)
        return false;
    for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
        if (!Send(fileDialog, WM_COMMAND, MAKEWPARAM(FILE_TYPE_BOX, code),
                  reinterpret_cast<LPARAM>(combo)))
            return false;
    return true;
}

FileDialogSeen Look(HWND fileDialog) {
    FileDialogSeen seen;
    seen.opened = true;
    wchar_t caption[256] = {};
    GetWindowTextW(fileDialog, caption, 256);
    seen.caption = caption;
    seen.fileName = Text(GetDlgItem(fileDialog, FILE_NAME_BOX));
    HWND types = GetDlgItem(fileDialog, FILE_TYPE_BOX);
    seen.filters = ComboItems(types);
    seen.filter = static_cast<int>(Send(types, CB_GETCURSEL).value_or(CB_ERR));
    return seen;
}

class BrowseCommand : public CommandTest {
  protected:
    void SetUp() override { ASSERT_TRUE(Start(Pattern(CHIP_BYTES, 7, 0x11, 1))); }

    // Opens the open-file dialog (a click on "Файл", or `open`), lets `act`
    // answer it, and waits until the program has returned from it.
    FileDialogSeen Browse(const std::function<bool(HWND)> &act,
                          const std::function<void()> &open = {}) {
        DesktopLock lock(DesktopLock::Mode::Shared); // the dialog comes and goes
        std::optional<PendingClick> click;
        if (open)
            open();
        else
            click.emplace(run.Item(IDOK));
        HWND fileDialog = WaitBox(run);
        if (!fileDialog)
            return {};
        const FileDialogSeen seen = Look(fileDialog);
        EXPECT_TRUE(act(fileDialog));
        if (click) {
            EXPECT_TRUE(WaitFor([&] { return click->Done(); })) << run.DescribeWindows();
        } else {
            EXPECT_TRUE(WaitFor([&] { return FindBox(run.ProcessId(), run.Dialog()) == nullptr; }));
            EXPECT_TRUE(WaitIdle(run.Dialog()));
        }
        return seen;
    }

    std::wstring PathField() const { return Text(run.Item(IDC_PATH)); }
    std::wstring LengthField() const { return Text(run.Item(IDC_LENGTH)); }
};

// A file of 4 GiB + 2048 bytes that takes no room on the disk.
bool MakeSparseFile(const std::wstring &path, uint64_t size) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool made = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    FILE_STANDARD_INFO info{};
    made = made && GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
           info.AllocationSize.QuadPart < 0x100000;
    CloseHandle(h);
    return made;
}

struct SizeRow {
    const char *name;
    const wchar_t *file;
    std::optional<uint64_t> size; // none: a name that does not exist yet
    const wchar_t *length;        // the length field afterwards
};

TEST_F(BrowseCommand, ChoiceSetsThePathAndTheFilesSizeAsHexLength) {
    const SizeRow rows[] = {
        {"2048 bytes", L"два К.bin", 2048, L"800"},
        {"empty", L"пустой.bin", 0, L"0"},
        {"4096 bytes", L"четыре К.rom", 4096, L"1000"},
        {"a name that does not exist yet", L"новый.bin", std::nullopt, L"1000"},
        {"4 GiB + 2048 bytes", L"большой.bin", 0x100000800ull, L"800"},
    };
    // Unticked: the length field is hidden and gets the size all the same.
    ASSERT_FALSE(IsWindowVisible(run.Item(IDC_LENGTH)));
    SetPath(L"C:\\что было в поле.bin");
    for (const SizeRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::wstring path = File(row.file);
        if (row.size >= 0x100000000ull) { // 4 GiB and more: sparse
            ASSERT_TRUE(MakeSparseFile(path, *row.size));
        } else if (row.size) {
            ASSERT_TRUE(WriteBytes(path, Pattern(*row.size, 7, 0x5A, 1)));
        }
        const std::wstring before = PathField();
        const FileDialogSeen seen = Browse([&](HWND d) { return ChooseFile(d, path); });
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.caption, L"Открыть");
        // The dialog starts with the path field's text: in the folder it names, with its file name.
        EXPECT_EQ(seen.fileName, before.substr(before.rfind(L'\\') + 1));
        EXPECT_EQ(seen.filters, FILTERS);
        EXPECT_EQ(seen.filter, 0);
        EXPECT_EQ(PathField(), path);
        EXPECT_EQ(LengthField(), row.length);
        EXPECT_FALSE(IsWindowVisible(run.Item(IDC_LENGTH)));
    }
    {
        SCOPED_TRACE("cancelled");
        ASSERT_TRUE(SetText(run.Item(IDC_LENGTH), L"7"));
        const std::wstring before = PathField();
        ASSERT_TRUE(Browse([&](HWND d) {
                        return SetText(GetDlgItem(d, FILE_NAME_BOX), File(L"два К.bin")) &&
                               Cancel(d);
                    }).opened);
        EXPECT_EQ(PathField(), before);
        EXPECT_EQ(LengthField(), L"7");
    }
    // Browsing touches neither the board nor the files it names.
    EXPECT_EQ(ReadTrace(run.TracePath()).size(), 16u);
    EXPECT_EQ(ReadBytes(File(L"два К.bin")), Pattern(2048, 7, 0x5A, 1));
    EXPECT_FALSE(Exists(File(L"новый.bin")));
}

TEST_F(BrowseCommand, ChosenFilterStaysForTheNextBrowse) {
    const std::wstring path = File(L"образ.txt");
    ASSERT_TRUE(WriteBytes(path, Pattern(0x20, 7, 0x5A, 1)));
    FileDialogSeen seen = Browse([&](HWND d) { return PickFilter(d, 1) && ChooseFile(d, path); });
    EXPECT_EQ(seen.filter, 0);
    EXPECT_EQ(LengthField(), L"20");
    seen = Browse(Cancel);
    EXPECT_EQ(seen.filters, FILTERS);
    EXPECT_EQ(seen.filter, 1);
    // A cancelled browse keeps it too.
    EXPECT_EQ(Browse(Cancel).filter, 1);
}

TEST_F(BrowseCommand, EnterInThePathFieldOpensTheDialog) {
    const std::wstring path = File(L"образ.bin");
    ASSERT_TRUE(WriteBytes(path, Pattern(0x30, 7, 0x5A, 1)));
    DesktopLock focus(DesktopLock::Mode::Exclusive); // Enter goes to the focused field
    const FileDialogSeen seen = Browse([&](HWND d) { return ChooseFile(d, path); },
                                       [&] {
                                           FocusInFront(run.Dialog(), run.Item(IDC_PATH));
                                           PressKey(run.Item(IDC_PATH), VK_RETURN);
                                       });
    EXPECT_EQ(seen.caption, L"Открыть");
    EXPECT_EQ(PathField(), path);
    EXPECT_EQ(LengthField(), L"30");
}

// The size lands in the hidden length field; ticking the box then makes the
// next Read take that many bytes, or refuse a size the chip cannot hold.
TEST_F(BrowseCommand, BrowsedSizeIsTheLengthOfTheNextTickedRead) {
    const Bytes chip = Chip();
    const std::wstring small = File(L"малый.bin"), big = File(L"большой.bin");
    ASSERT_TRUE(WriteBytes(small, Bytes(0x10, 0xEE)));
    ASSERT_TRUE(WriteBytes(big, Bytes(0x1000, 0xEE)));

    Browse([&](HWND d) { return ChooseFile(d, small); });
    ASSERT_EQ(LengthField(), L"10");
    ASSERT_TRUE(RunCommand(run, IDC_EXTRA).finished);
    ASSERT_EQ(CheckState(run.Item(IDC_EXTRA)), BST_CHECKED);
    Outcome outcome = Click(IDC_READ);
    ExpectBoxes(outcome, {&FILE_SAVED});
    EXPECT_EQ(AddressesOf(outcome.AccessesBeforeBox(0), ChipAccess::Read), Addresses(0, 0x10));
    EXPECT_EQ(ReadBytes(small), Bytes(chip.begin(), chip.begin() + 0x10));

    Browse([&](HWND d) { return ChooseFile(d, big); });
    ASSERT_EQ(LengthField(), L"1000");
    outcome = Click(IDC_READ);
    ExpectBoxes(outcome, {&PARAMS_FAULT});
    EXPECT_EQ(outcome.trace.size(), outcome.traceBefore);
    EXPECT_EQ(ReadBytes(big), Bytes(0x1000, 0xEE));
}

} // namespace
} // namespace cmd_test
