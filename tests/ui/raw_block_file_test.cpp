#include "tests/support/pattern.h"
#include "tests/support/read_only_file.h"
#include "ui/raw_block_file.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A block move's answer as the tables write it: 0 moved, -1 not opened or
// positioned, 1 a different count.
int32_t Code(const BlockMove &move) {
    if (move)
        return 0;
    return move.Error() == RawFileFault::CannotOpen ? -1 : 1;
}

std::string Hex(uint64_t v) {
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Deletes a folder and everything in it, read-only files included.
void RemoveTree(const std::wstring &dir) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = dir + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

// Each test works in a fresh folder of its own under the user's temp folder.
class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static unsigned serial = 0;
        wchar_t temp[MAX_PATH + 1];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH + 1, temp));
        dir_ = std::wstring(temp) + L"x2816-files-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial);
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr)) << GetLastError();
    }
    void TearDown() override { RemoveTree(dir_); }

    std::wstring Path(const std::wstring &name) const { return dir_ + L"\\" + name; }

    static void MakeFile(const std::wstring &path, const Bytes &content) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
        DWORD count = 0;
        const BOOL ok =
            content.empty() ||
            WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &count, nullptr);
        CloseHandle(h);
        ASSERT_TRUE(ok && count == content.size());
    }

    // The whole file, or nullopt when it cannot be opened.
    static std::optional<Bytes> Contents(const std::wstring &path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return std::nullopt;
        Bytes all(GetFileSize(h, nullptr));
        DWORD count = 0;
        if (!all.empty())
            ReadFile(h, all.data(), static_cast<DWORD>(all.size()), &count, nullptr);
        CloseHandle(h);
        all.resize(count);
        return all;
    }

    // True when nobody holds the file open: the call under test left it closed.
    static bool OpensExclusively(const std::wstring &path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        return true;
    }

    static bool Exists(const std::wstring &path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring dir_;
};

// Holds a file open the way another program would, for the length of a scope.
class Holder {
  public:
    Holder(const std::wstring &path, DWORD access, DWORD share)
        : h_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr)) {}
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

constexpr uint8_t UNTOUCHED = 0xEE;

TEST_F(ImageFileTest, ReadBringsTheBlockAndTellsShortReads) {
    struct Case {
        uint32_t fileSize, offset, length;
        int32_t status;
        uint32_t moved; // bytes that arrive from the file
    };
    const Case cases[] = {
        {0x800, 0, 0x800, 0, 0x800},     // the whole chip image
        {0x800, 0x100, 0x200, 0, 0x200}, // a block inside
        {0x800, 0x7FF, 1, 0, 1},         // the last byte
        {0x7FF, 0, 0x800, 1, 0x7FF},     // one byte short
        {0x800, 0x700, 0x200, 1, 0x100}, // runs past the end
        {0x800, 0x800, 1, 1, 0},         // starts at the end
        {0x800, 0x7FFFFFFF, 1, 1, 0},    // far past the end is still a position
        {0, 0, 0x800, 1, 0},             // empty file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + Hex(c.fileSize) + " offset " + Hex(c.offset) + " length " +
                     Hex(c.length));
        const std::wstring path = Path(L"image.bin");
        const Bytes content = Pattern(c.fileSize, 7, 0x31, 1);
        MakeFile(path, content);

        Bytes buffer(c.length, UNTOUCHED);
        EXPECT_EQ(c.status, Code(ReadFileBlock(path.c_str(), buffer.data(), c.offset, c.length)));
        for (uint32_t i = 0; i < c.length; ++i) {
            const uint8_t expected = i < c.moved ? content[c.offset + i] : UNTOUCHED;
            ASSERT_EQ(expected, buffer[i]) << "at buffer byte " << Hex(i);
        }
        EXPECT_TRUE(OpensExclusively(path));
        EXPECT_EQ(content, Contents(path));
    }
}

TEST_F(ImageFileTest, ReadOfAMissingFileFails) {
    Bytes buffer(0x800, UNTOUCHED);
    EXPECT_EQ(-1, Code(ReadFileBlock(Path(L"missing.bin").c_str(), buffer.data(), 0, 0x800)));
    EXPECT_EQ(Bytes(0x800, UNTOUCHED), buffer);
    EXPECT_FALSE(Exists(Path(L"missing.bin")));
}

TEST_F(ImageFileTest, WritePutsTheBlockInPlaceAndKeepsTheRest) {
    struct Case {
        int64_t oldSize; // -1: the file does not exist yet
        uint32_t offset, length, newSize;
    };
    const Case cases[] = {
        {0x10000, 0, 0x100, 0x10000},   // inside a larger file: no truncation
        {0x800, 0x7FF, 1, 0x800},       // the last byte
        {-1, 0, 0x800, 0x800},          // a new image
        {-1, 0x1000, 0x800, 0x1800},    // a new file with a gap before the block
        {0x600, 0x400, 0x800, 0xC00},   // overlaps the end and grows the file
        {0x600, 0x600, 0x200, 0x800},   // appends
        {0x400, 0x1000, 0x100, 0x1100}, // a gap after the old end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("old size " + std::to_string(c.oldSize) + " offset " + Hex(c.offset) +
                     " length " + Hex(c.length));
        const std::wstring path = Path(L"image.bin");
        DeleteFileW(path.c_str());
        const Bytes old =
            c.oldSize < 0 ? Bytes() : Pattern(static_cast<size_t>(c.oldSize), 7, 0x52, 1);
        if (c.oldSize >= 0)
            MakeFile(path, old);
        const Bytes block = Pattern(c.length, 7, 0xA7, 1);

        EXPECT_EQ(0, Code(WriteFileBlock(path.c_str(), block.data(), c.offset, c.length)));
        EXPECT_TRUE(OpensExclusively(path));

        const std::optional<Bytes> now = Contents(path);
        ASSERT_TRUE(now.has_value());
        ASSERT_EQ(c.newSize, now->size());
        for (uint32_t i = 0; i < c.newSize; ++i) {
            // Bytes of a gap past the old end are whatever the file system gives.
            if (i >= c.offset && i < c.offset + c.length) {
                ASSERT_EQ(block[i - c.offset], (*now)[i]) << "block byte at " << Hex(i);
            } else if (i < old.size()) {
                ASSERT_EQ(old[i], (*now)[i]) << "kept byte at " << Hex(i);
            }
        }
    }
}

TEST_F(ImageFileTest, WriteThatCannotOpenFailsAndCreatesNothing) {
    const std::wstring folder = Path(L"folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const Bytes block = Pattern(0x800, 7, 0x99, 1);
    struct Case {
        const char *what;
        std::wstring path;
    };
    const Case cases[] = {
        {"missing folder", Path(L"no-such-folder\\image.bin")},
        {"empty path", L""},
        {"directory", folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(-1, Code(WriteFileBlock(c.path.c_str(), block.data(), 0, 0x800)));
    }
    EXPECT_FALSE(Exists(Path(L"no-such-folder")));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY,
              GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(Exists(folder + L"\\image.bin"));
}

TEST_F(ImageFileTest, WriteToAReadOnlyFileFailsAndChangesNothing) {
    const std::wstring path = Path(L"read-only.bin");
    const Bytes content = Pattern(0x800, 7, 0x13, 1);
    MakeFile(path, content);
    const ReadOnlyFile readOnly(path);
    if (!readOnly.Holds())
        GTEST_SKIP() << readOnly.Problem();

    const Bytes block = Pattern(0x800, 7, 0x99, 1);
    EXPECT_EQ(-1, Code(WriteFileBlock(path.c_str(), block.data(), 0, 0x800)));
    EXPECT_EQ(content, Contents(path));
}

TEST_F(ImageFileTest, ReadThatCannotOpenFails) {
    const std::wstring folder = Path(L"folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Bytes buffer(0x800, UNTOUCHED);
    EXPECT_EQ(-1, Code(ReadFileBlock(folder.c_str(), buffer.data(), 0, 0x800))) << "directory";
    EXPECT_EQ(-1, Code(ReadFileBlock(L"", buffer.data(), 0, 0x800))) << "empty path";
    EXPECT_EQ(Bytes(0x800, UNTOUCHED), buffer);
}

// Another program holding the image decides whether the routines may open it.
TEST_F(ImageFileTest, SharingWithAnotherHandle) {
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    struct Case {
        const char *what;
        bool write; // WriteFileBlock, else ReadFileBlock
        DWORD access, share;
        int32_t status;
    };
    const Case cases[] = {
        {"read while held for writing", false, GENERIC_WRITE, SHARE_ALL, -1},
        {"read while held without read sharing", false, GENERIC_READ, FILE_SHARE_WRITE, -1},
        {"read while held for reading with read sharing", false, GENERIC_READ, FILE_SHARE_READ, 0},
        {"write while held for reading", true, GENERIC_READ, SHARE_ALL, -1},
        {"write while held for writing", true, GENERIC_WRITE, SHARE_ALL, -1},
    };
    const Bytes content = Pattern(0x800, 7, 0x44, 1);
    const Bytes block = Pattern(0x800, 7, 0xC3, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = Path(L"image.bin");
        MakeFile(path, content);
        {
            const Holder other(path, c.access, c.share);
            ASSERT_TRUE(other.IsOpen());
            if (c.write) {
                EXPECT_EQ(c.status, Code(WriteFileBlock(path.c_str(), block.data(), 0, 0x800)));
            } else {
                Bytes buffer(0x800, UNTOUCHED);
                EXPECT_EQ(c.status, Code(ReadFileBlock(path.c_str(), buffer.data(), 0, 0x800)));
                EXPECT_EQ(c.status == 0 ? content : Bytes(0x800, UNTOUCHED), buffer);
            }
        }
        EXPECT_EQ(content, Contents(path));
        EXPECT_TRUE(OpensExclusively(path));
    }
}

// The position is set from the low 32 bits alone: from 0x80000000 up it is a
// negative distance from the start.
TEST_F(ImageFileTest, OffsetsFrom2GiBUpCannotBePositioned) {
    const uint32_t offsets[] = {0x80000000, 0x80000800, 0xFFFFF800, 0xFFFFFFFF};
    const Bytes content = Pattern(0x800, 7, 0x27, 1);
    const Bytes block = Pattern(0x10, 7, 0x61, 1);
    const std::wstring path = Path(L"image.bin");
    MakeFile(path, content);
    for (uint32_t offset : offsets) {
        SCOPED_TRACE("offset " + Hex(offset));
        Bytes buffer(0x10, UNTOUCHED);
        EXPECT_EQ(-1, Code(ReadFileBlock(path.c_str(), buffer.data(), offset, 0x10)));
        EXPECT_EQ(Bytes(0x10, UNTOUCHED), buffer);
        EXPECT_TRUE(OpensExclusively(path));
        EXPECT_EQ(-1, Code(WriteFileBlock(path.c_str(), block.data(), offset, 0x10)));
        EXPECT_TRUE(OpensExclusively(path));
        EXPECT_EQ(content, Contents(path));
    }
}

TEST_F(ImageFileTest, FailedWriteKeepsTheFileItCreated) {
    const std::wstring path = Path(L"new.bin");
    const Bytes block = Pattern(0x10, 7, 0x61, 1);
    EXPECT_EQ(-1, Code(WriteFileBlock(path.c_str(), block.data(), 0x80000000, 0x10)));
    EXPECT_EQ(Bytes(), Contents(path));
    EXPECT_TRUE(OpensExclusively(path));
}

TEST_F(ImageFileTest, SizeOfMissingAndSmallFiles) {
    EXPECT_EQ(std::nullopt, QueryFileSize(Path(L"missing.bin").c_str()));
    EXPECT_EQ(std::nullopt, QueryFileSize(Path(L"no-such-folder\\image.bin").c_str()));

    const std::wstring empty = Path(L"empty.bin");
    MakeFile(empty, {});
    EXPECT_EQ(std::optional<uint64_t>(0), QueryFileSize(empty.c_str()));

    const std::wstring image = Path(L"image.bin");
    MakeFile(image, Pattern(0x800, 7, 0, 1));
    EXPECT_EQ(std::optional<uint64_t>(0x800), QueryFileSize(image.c_str()));
    // The size comes from the folder entry: a file another program holds
    // exclusively still has one.
    const Holder other(image, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(other.IsOpen());
    EXPECT_EQ(std::optional<uint64_t>(0x800), QueryFileSize(image.c_str()));
}

TEST_F(ImageFileTest, SizeAbove4GiBKeepsTheHighPart) {
    constexpr uint64_t SIZE = 0x100000800ull; // 4 GiB + 0x800
    const std::wstring path = Path(L"huge.bin");
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
        // Sparse where the file system keeps the flag (NTFS; Wine accepts it); on
        // ext4 or tmpfs the hole left by SetEndOfFile takes no space anyway.
        DWORD returned = 0;
        DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(SIZE);
        const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        CloseHandle(h);
        ASSERT_TRUE(sized) << GetLastError();
    }
    {
        // The file must stay sparse: 4 GiB really taken on the disk is a broken set-up.
        // (Wine's GetCompressedFileSizeW gives the logical size, so ask the handle.)
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
        FILE_STANDARD_INFO info{};
        const bool known = GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
        CloseHandle(h);
        ASSERT_TRUE(known) << GetLastError();
        ASSERT_LT(info.AllocationSize.QuadPart, 0x100000) << "bytes on the disk";
    }

    EXPECT_EQ(std::optional<uint64_t>(SIZE), QueryFileSize(path.c_str()));
}

TEST_F(ImageFileTest, CyrillicPathsWork) {
    const std::wstring folder = Path(L"Образы микросхем");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring path = folder + L"\\прошивка №1 (ёмкость 2К).bin";
    const Bytes block = Pattern(0x800, 7, 0x5A, 1);

    EXPECT_EQ(std::nullopt, QueryFileSize(path.c_str()));
    EXPECT_EQ(0, Code(WriteFileBlock(path.c_str(), block.data(), 0, 0x800)));
    EXPECT_EQ(std::optional<uint64_t>(0x800), QueryFileSize(path.c_str()));
    Bytes back(0x800, UNTOUCHED);
    EXPECT_EQ(0, Code(ReadFileBlock(path.c_str(), back.data(), 0, 0x800)));
    EXPECT_EQ(block, back);

    // The name in the folder is the one given, not a code-page mangling of it.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*.bin").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    FindClose(find);
    EXPECT_EQ(std::wstring(L"прошивка №1 (ёмкость 2К).bin"), data.cFileName);
}

} // namespace
