#include "platform/rename_over.h"

#include <filesystem>

bool RenameOver(const std::string &from, const std::string &to, std::string &reason) {
    std::error_code failed;
    std::filesystem::rename(from, to, failed);
    if (failed)
        reason = failed.message();
    return !failed;
}
