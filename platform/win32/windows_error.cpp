#include "windows_error.h"

#include "text/messages.h"

#include <windows.h>

#include <cstdlib>

std::string Utf8(const std::wstring &text) {
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string &utf8) {
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
    return out;
}

std::string WindowsErrorText(uint32_t code) {
    // In the tool's language where the system has it, else in the system's own.
    const WORD wanted = CurrentLanguage() == Language::Russian
                            ? MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)
                            : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    wchar_t *text = nullptr;
    DWORD length = 0;
    for (const DWORD language : {static_cast<DWORD>(wanted), DWORD{0}}) {
        length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, language, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        if (length)
            break;
    }
    std::string reason = length ? Utf8(std::wstring(text, length)) : std::string();
    LocalFree(text);
    // The system's texts end with a full stop and CRLF.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        return Say(Msg::WindowsErrorNumber, code);
    return Say(Msg::WindowsError, code, reason);
}
