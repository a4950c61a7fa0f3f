// Why a load file was refused. The caller prints it as FILE:LINE: MESSAGE.
#pragma once

#include <cstdint>
#include <string>

struct ImageError {
    uint64_t line;       // 1-based
    std::string message; // plain words, no file name, hex values in upper case
};
