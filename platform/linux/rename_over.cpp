/*
 * Renames through std::filesystem, whose error_code overload reports a failure without throwing.
 */
#include "platform/rename_over.h"

#include <filesystem>

Status RenameOver(const std::string &from, const std::string &to) {
    std::error_code failed;
    std::filesystem::rename(from, to, failed);
    if (failed)
        return Fail{failed.message()};
    return {};
}
