// Why a load file was refused. The caller prints it as FILE:LINE: MESSAGE.
#pragma once

#include <string>

struct ImageError {
    unsigned line;       // 1-based; a missing end record names the line after the last
    std::string message; // plain words, no file name, hex values in upper case
};
