/*
 * Turns a system error code into a readable message and picks the language the tool starts in.
 * Both take wide text from Windows and pass it through the local UTF-8 conversion. The message
 * text follows the tool's current language, with a plain number as the last resort.
 */
#include "tool_system.h"

#include <windows.h>

#include <cstdlib>

namespace {

// The first call only measures, the second fills the string. The length is explicit, so no
// terminator is counted; a failed conversion gives an empty string.
std::string Utf8(const wchar_t *text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string Variable(const wchar_t *name) {
    const wchar_t *value = _wgetenv(name);
    return value ? Utf8(value, static_cast<int>(wcslen(value))) : std::string();
}

} // namespace

std::string WindowsErrorText(uint32_t code) {
    // In the tool's language where the system has it, else in the system's own.
    const WORD wanted = CurrentLanguage() == Language::Russian
                            ? MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)
                            : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    wchar_t *text = nullptr;
    DWORD length = 0;
    for (const DWORD language : {static_cast<DWORD>(wanted), DWORD{0}}) {
        // IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are passed for
        // them.
        length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, language, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        if (length)
            break;
    }
    std::string reason = length ? Utf8(text, static_cast<int>(length)) : std::string();
    // FormatMessageW allocated the buffer, and LocalFree accepts null when both tries failed.
    LocalFree(text);
    // The system's texts end with a full stop and CRLF.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        return "error " + std::to_string(code);
    return Say(Msg::WindowsError, code, reason);
}

Language StartLanguage() {
    LocaleVariables v;
    v.lcAll = Variable(L"LC_ALL");
    v.lang = Variable(L"LANG");
    return WindowsLanguage(v, GetUserDefaultUILanguage());
}
