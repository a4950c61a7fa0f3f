// The version resources as Windows Explorer reads them (GetFileVersionInfoW,
// VerQueryValueW): x2816.exe has the project's version in the fixed part and
// in the strings of the one language it declares; the dialog program has none
// (its resources are its icon and its dialog only).
#include <windows.h>

#include "tests/ui/harness/program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ExeVersion {
    const char *exe;        // as CMake gives it
    WORD language;          // the language of the strings
    const wchar_t *name;    // OriginalFilename
    const wchar_t *summary; // FileDescription
};

const ExeVersion EXES[] = {
    {X2816_EXE, 0x0409, L"x2816.exe", L"x2816 command-line EEPROM programmer"},
};

// Widens byte by byte, which is right for ASCII only; the version and the keys passed here are
// such text.
std::wstring Widen(const std::string &text) {
    return std::wstring(text.begin(), text.end());
}

TEST(VersionInfoTest, TheDialogProgramHasNone) {
    // The API wants a place for a handle that it merely sets to zero. A size of 0 is its answer
    // for a file without a version resource.
    DWORD ignored = 0;
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(ui_test::WindowsPath(X2816PROG_EXE).c_str(), &ignored));
}

TEST(VersionInfoTest, TheToolCarriesTheProjectsVersion) {
    const std::wstring version = Widen(X2816_VERSION);
    for (const ExeVersion &e : EXES) {
        SCOPED_TRACE(e.exe);
        const std::wstring path = ui_test::WindowsPath(e.exe);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(0u, size) << "no version resource";
        // Holds the whole resource. The pointers that VerQueryValueW hands out below point into
        // this buffer, so it has to outlive them.
        std::vector<BYTE> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        // MAKELONG takes the low word first, so the major number lands in the high word: version
        // 1.2 gives 0x00010002. The patch number is likewise the high word of the second half,
        // with a fourth number of 0.
        const DWORD ms = MAKELONG(X2816_VERSION_MINOR, X2816_VERSION_MAJOR);
        const DWORD ls = MAKELONG(0, X2816_VERSION_PATCH);
        EXPECT_EQ(ms, fixed->dwFileVersionMS);
        EXPECT_EQ(ls, fixed->dwFileVersionLS);
        EXPECT_EQ(ms, fixed->dwProductVersionMS);
        EXPECT_EQ(ls, fixed->dwProductVersionLS);
        EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);

        struct Translation {
            WORD language, codePage;
        } *translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void **>(&translation), &length));
        // The block is an array of language and code page pairs, so a length of one pair proves
        // that a single language is declared.
        ASSERT_EQ(sizeof(Translation), length) << "one language";
        EXPECT_EQ(e.language, translation->language);
        EXPECT_EQ(1200, translation->codePage);

        wchar_t block[32];
        // 04B0 is 1200 in hexadecimal, the code page checked above. For language 0x0409 the block
        // is \StringFileInfo\040904B0\, 25 characters and a terminating zero, which fits the 32.
        wsprintfW(block, L"\\StringFileInfo\\%04X04B0\\", e.language);
        const std::pair<const char *, std::wstring> strings[] = {
            {"FileVersion", version},       {"ProductVersion", version},
            {"ProductName", L"x2816prog"},  {"OriginalFilename", e.name},
            {"FileDescription", e.summary},
        };
        // The length is not compared: the strings end in a zero, which is where the wstring built
        // from the value stops.
        for (const auto &[key, expected] : strings) {
            const std::wstring query = block + Widen(key);
            wchar_t *value = nullptr;
            ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(),
                                       reinterpret_cast<void **>(&value), &length))
                << "no " << key;
            EXPECT_EQ(expected, std::wstring(value)) << key;
        }
    }
}

} // namespace
