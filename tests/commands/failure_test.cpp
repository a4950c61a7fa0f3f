// The ways a command ends without doing its work: a parameter fault, a file
// block that cannot be stored or read, a write not confirmed, a path too long
// to take. Each row says what the user sees and what stays untouched.
#include "tests/commands/command_run.h"
#include "tests/support/read_only_file.h"
#include "tests/ui/harness/dialog_access.h"
#include "ui/resource.h"

#include <windows.h>

#include <functional>
#include <set>

namespace cmd_test {
namespace {

using ui_test::BoxInfo;

struct TransferCommand {
    const char *name;
    int id;
};

void PrintTo(const TransferCommand &command, std::ostream *out) {
    *out << command.name;
}

constexpr TransferCommand READ{"Read", IDC_READ}, WRITE{"Write", IDC_WRITE},
    COMPARE{"Compare", IDC_COMPARE};

// The names in a folder, to show that a command made no file.
std::set<std::wstring> Listing(const std::wstring &folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

const Bytes CHIP = Pattern(CHIP_BYTES, 7, 0x11, 1);
const Bytes IMAGE = Pattern(CHIP_BYTES, 7, 0x5A, 1);

class CommandFailure : public CommandTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Start(CHIP));
        ASSERT_TRUE(WriteBytes(File(L"образ.bin"), IMAGE));
    }
};

// Ticked with the fields as the dialog starts (length 0): one box, and the
// board, the chip and the files stay as they were.
TEST_F(CommandFailure, ParameterFaultShowsOneBoxAndTouchesNothing) {
    SetBlock(Block{0, 0, 0});
    const size_t startUp = ui_test::ReadTrace(run.TracePath()).size();
    const std::set<std::wstring> files = Listing(run.Folder());
    for (const TransferCommand &command : {READ, WRITE, COMPARE}) {
        SCOPED_TRACE(command.name);
        // Read would make this file, Write and Compare would read it.
        SetPath(command.id == IDC_READ ? File(L"новый.bin") : File(L"образ.bin"));
        const Outcome outcome = Click(command.id, {}, /*readIcons=*/true);
        ExpectBoxes(outcome, {&PARAMS_FAULT});
        EXPECT_EQ(outcome.trace.size(), startUp) << "no port access after start-up";
    }
    EXPECT_EQ(Listing(run.Folder()), files);
    EXPECT_EQ(ReadBytes(File(L"образ.bin")), IMAGE);
    EXPECT_EQ(Chip(), CHIP);
}

// A place where the block cannot be stored, made in the run's folder.
enum class Unwritable { EmptyPath, MissingFolder, ReadOnlyFile, FileInUse, Folder };

struct UnwritableRow {
    const char *name;
    Unwritable place;
    std::optional<Block> block;
};

void PrintTo(const UnwritableRow &row, std::ostream *out) {
    *out << row.name;
}

const UnwritableRow UNWRITABLE_ROWS[] = {
    {"EmptyPathWholeChip", Unwritable::EmptyPath, std::nullopt},
    {"MissingFolder", Unwritable::MissingFolder, Block{0, 0x7FC, 4}},
    {"ReadOnlyFile", Unwritable::ReadOnlyFile, Block{0x10, 0x20, 4}},
    {"FileOpenElsewhereForReadingOnly", Unwritable::FileInUse, Block{0x10, 0x20, 4}},
    {"Folder", Unwritable::Folder, Block{0, 0, 4}},
};

class ReadNotStored : public CommandTestWithParam<UnwritableRow> {
  protected:
    void TearDown() override {
        CommandTest::TearDown();
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        // Writable again before the run's folder is removed.
        readOnly.reset();
    }
    HANDLE holder = INVALID_HANDLE_VALUE; // another program's handle on the file
    std::optional<ReadOnlyFile> readOnly; // a file made read-only for the row
};

// Read takes the chip first and only then looks at the path: the trace holds
// the block's read before the box, and the folder is as it was.
TEST_P(ReadNotStored, ReadsTheChipThenSaysTheFileWasNotSaved) {
    const UnwritableRow &row = GetParam();
    ASSERT_TRUE(Start(CHIP));
    std::wstring path;
    switch (row.place) {
    case Unwritable::EmptyPath:
        break;
    case Unwritable::MissingFolder:
        path = File(L"нет такой папки\\образ.bin");
        break;
    case Unwritable::ReadOnlyFile: {
        path = File(L"только чтение.bin");
        ASSERT_TRUE(WriteBytes(path, IMAGE));
        readOnly.emplace(path);
        if (!readOnly->Holds())
            GTEST_SKIP() << readOnly->Problem();
        break;
    }
    case Unwritable::FileInUse:
        path = File(L"занят.bin");
        ASSERT_TRUE(WriteBytes(path, IMAGE));
        holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        break;
    case Unwritable::Folder:
        path = File(L"папка");
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        break;
    }
    const std::set<std::wstring> files = Listing(run.Folder());
    const std::optional<Bytes> existing = ReadBytes(path);
    SetPath(path);
    SetBlock(row.block);
    const Block b = row.block.value_or(Block{0, 0, CHIP_BYTES});

    const Outcome outcome = Click(IDC_READ, {}, /*readIcons=*/row.block == std::nullopt);
    ExpectBoxes(outcome, {&FILE_NOT_SAVED});
    ExpectChipReadBeforeBoxOnly(outcome, b);
    EXPECT_EQ(Listing(run.Folder()), files);
    EXPECT_EQ(ReadBytes(path), existing);
    EXPECT_EQ(Chip(), CHIP);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadNotStored, ::testing::ValuesIn(UNWRITABLE_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

// Write and Compare need the whole block inside the file.
struct UnreadableRow {
    const char *name;
    const wchar_t *file;        // in the run's folder; null: the empty path
    std::optional<size_t> size; // the file's size; none: no such file
    std::optional<Block> block;
    bool folder = false; // the name is a folder's
};

const UnreadableRow UNREADABLE_ROWS[] = {
    {"empty path", nullptr, std::nullopt, std::nullopt},
    {"missing file", L"нет.bin", std::nullopt, std::nullopt},
    {"2047-byte file, whole chip", L"короткий.bin", 2047, std::nullopt},
    {"empty file", L"пустой.bin", 0, Block{0, 0, 1}},
    {"block one past the end", L"тридцать два.bin", 0x20, Block{0x10, 0x100, 0x11}},
    {"block at the end", L"тридцать два.bin", 0x20, Block{0x20, 0, 1}},
    {"a folder", L"папка", std::nullopt, Block{0, 0, 1}, true},
};

class FileNotRead : public CommandTestWithParam<TransferCommand> {};

// "File not read" and the end: no question, and no chip access at all.
TEST_P(FileNotRead, SaysTheFileWasNotReadAndLeavesTheChipAlone) {
    ASSERT_TRUE(Start(CHIP));
    bool iconsRead = false;
    for (const UnreadableRow &row : UNREADABLE_ROWS) {
        SCOPED_TRACE(row.name);
        std::wstring path;
        if (row.file) {
            path = File(row.file);
            if (row.size) {
                ASSERT_TRUE(WriteBytes(path, Pattern(*row.size, 7, 0x5A, 1)));
            }
            if (row.folder) {
                ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            }
        }
        SetPath(path);
        SetBlock(row.block);
        const Outcome outcome = Click(GetParam().id, {}, /*readIcons=*/!iconsRead);
        iconsRead = true;
        ExpectBoxes(outcome, {&FILE_NOT_READ});
        EXPECT_EQ(outcome.trace.size(), outcome.traceBefore) << "the board was touched";
    }
    EXPECT_EQ(Chip(), CHIP);
}

INSTANTIATE_TEST_SUITE_P(Commands, FileNotRead, ::testing::Values(WRITE, COMPARE),
                         [](const auto &info) { return std::string(info.param.name); });

// Anything but Yes on the question ends Write silently: nothing programmed,
// and no port access from the click on.
TEST_F(CommandFailure, WriteNotConfirmedProgramsNothing) {
    SetPath(File(L"образ.bin"));
    SetBlock(Block{0, 0x10, 4});
    const struct {
        const char *name;
        std::function<Outcome()> answer;
    } answers[] = {
        {"No",
         [&] {
             return Click(
                 IDC_WRITE, [](const BoxInfo &) { return IDNO; }, true);
         }},
        {"Enter on the default button", [&] { return ClickAndPressOnBox(IDC_WRITE, VK_RETURN); }},
        {"Esc", [&] { return ClickAndPressOnBox(IDC_WRITE, VK_ESCAPE); }},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        const Outcome outcome = answer.answer();
        ExpectBoxes(outcome, {&WRITE_QUESTION});
        EXPECT_EQ(outcome.trace.size(), outcome.traceBefore) << ui_test::FormatSteps(
            ui_test::Steps({outcome.trace.begin() + outcome.traceBefore, outcome.trace.end()}));
    }
    EXPECT_EQ(Chip(), CHIP);
}

// A path field longer than the 259 characters the commands take is refused
// as a whole. The first 259 characters name a real file here, so a command
// that cut the path would find it: Read would overwrite it, Write would ask,
// Compare would compare.
TEST_F(CommandFailure, PathLongerThan259IsNeverCutToAnotherName) {
    const std::wstring folder = run.Folder() + L"\\";
    ASSERT_LT(folder.size() + 5, 259u);
    const std::wstring cut = folder + std::wstring(259 - folder.size() - 4, L'a') + L".bin";
    ASSERT_EQ(cut.size(), 259u);
    ASSERT_TRUE(WriteBytes(cut, IMAGE)); // differs from the chip at every byte
    const std::wstring longer = cut + L"x";
    const Block block{0, 0, 0x10};
    SetBlock(block);
    const std::set<std::wstring> files = Listing(run.Folder());

    SetPath(longer);
    {
        SCOPED_TRACE("Read");
        const Outcome outcome = Click(IDC_READ);
        ExpectBoxes(outcome, {&FILE_NOT_SAVED});
        EXPECT_EQ(AddressesOf(outcome.AccessesBeforeBox(0), ChipAccess::Read),
                  Addresses(0, block.length));
        EXPECT_EQ(Listing(run.Folder()), files);
        EXPECT_EQ(ReadBytes(cut), IMAGE);
        EXPECT_FALSE(Exists(longer));
    }
    for (const TransferCommand &command : {WRITE, COMPARE}) {
        SCOPED_TRACE(command.name);
        const Outcome outcome = Click(command.id);
        ExpectBoxes(outcome, {&FILE_NOT_READ});
        EXPECT_EQ(outcome.trace.size(), outcome.traceBefore) << "the board was touched";
    }
    // 259 characters are taken.
    SetPath(cut);
    {
        SCOPED_TRACE("Read into the 259-character name");
        ExpectBoxes(Click(IDC_READ), {&FILE_SAVED});
        Bytes expected = IMAGE;
        std::copy(CHIP.begin(), CHIP.begin() + block.length, expected.begin());
        EXPECT_EQ(ReadBytes(cut), expected);
    }
    {
        SCOPED_TRACE("Compare on the 259-character name");
        ExpectBoxes(Click(IDC_COMPARE), {&DATA_MATCH});
    }
    EXPECT_EQ(Chip(), CHIP);
}

} // namespace
} // namespace cmd_test
