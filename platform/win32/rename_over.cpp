#include "platform/rename_over.h"

#include "tool_system.h"

#include <windows.h>

Status RenameOver(const std::string &from, const std::string &to) {
    // Names from the command line are in the ANSI code page, as fopen and the
    // file streams take them; MinGW's std::filesystem reads narrow names as
    // UTF-8 and fails on every Russian one.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return Fail{WindowsErrorText(GetLastError())};
    return {};
}
