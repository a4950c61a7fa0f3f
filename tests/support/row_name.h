// A table row's name as a test name, so that each row is an entry of its own
// in ctest: "7_write_skip_same_programs_only_the_bytes_that_differ" (its place
// first, as two rows may read alike once cut to letters and digits).
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

inline std::string RowTestName(size_t index, const char *rowName) {
    std::string name;
    for (const char *c = rowName; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    return std::to_string(index) + "_" + name;
}
