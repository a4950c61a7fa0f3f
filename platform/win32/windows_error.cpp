#include "windows_error.h"

#include "text/messages.h"

#include <windows.h>

#include <cstdlib>

// Measures first, then fills. Sizes differ between the encodings: "é" is one UTF-16 unit but two
// UTF-8 bytes. Empty or failed input gives an empty string.
std::string Utf8(const std::wstring &text) {
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

// With flags 0, malformed UTF-8 becomes replacement characters instead of an error.
std::wstring Wide(const std::string &utf8) {
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
    return out;
}

namespace {

// The table's words for the codes the tool meets, for a system that has no
// text in the tool's language.
std::string TableWords(uint32_t code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Say(Msg::ErrorNoEntry);
    case ERROR_ACCESS_DENIED:
        return Say(Msg::ErrorAccess);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return Say(Msg::InUseByAnotherProgram);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Say(Msg::ErrorExists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Say(Msg::ErrorNoSpace);
    case ERROR_WRITE_PROTECT:
        return Say(Msg::ErrorReadOnlyFs);
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return Say(Msg::ErrorNameTooLong);
    case ERROR_DIRECTORY:
        return Say(Msg::ErrorNotDirectory);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return Say(Msg::ErrorNoMemory);
    default:
        return std::string();
    }
}

} // namespace

std::string WindowsErrorText(uint32_t code) {
    // In the tool's language where the system has it. Else, as a line in one
    // language needs, the table's words; the system's own (in its language)
    // only for a code the table does not know.
    const WORD wanted = CurrentLanguage() == Language::Russian
                            ? MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)
                            : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    wchar_t *text = nullptr;
    DWORD length = 0;
    bool inWanted = false;
    for (const DWORD language : {static_cast<DWORD>(wanted), DWORD{0}}) {
        length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, language, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        if (length) {
            inWanted = language != 0;
            break;
        }
    }
    std::string reason = length ? Utf8(std::wstring(text, length)) : std::string();
    LocalFree(text);
    // The system's texts end with a full stop and CRLF.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (const std::string words = TableWords(code); !inWanted && !words.empty())
        reason = words;
    if (reason.empty())
        return Say(Msg::WindowsErrorNumber, code);
    return Say(Msg::WindowsError, code, reason);
}
