// Puts a finished file in the place of another in one step, so the old file
// stays whole until the new one is complete. One implementation per platform,
// in platform/linux and platform/win32.
#pragma once

#include "base/result.h"

#include <string>

// Renames from to to, replacing to when it exists.
Status RenameOver(const std::string &from, const std::string &to);
