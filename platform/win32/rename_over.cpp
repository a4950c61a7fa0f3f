#include "platform/rename_over.h"

#include "windows_error.h"

#include <windows.h>

Status RenameOver(const std::string &from, const std::string &to) {
    // The tool's names are UTF-8: the wide call takes any name.
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return Fail{WindowsErrorText(GetLastError())};
    return {};
}
