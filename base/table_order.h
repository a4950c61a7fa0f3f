// The tables indexed by an enum (the messages, the formats, the commands):
// each row stands at its enum value's place, checked when the code compiles.
#pragma once

#include <cstddef>

template <class Row, size_t N, class Key>
constexpr bool InEnumOrder(const Row (&rows)[N], Key Row::*key) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].*key) != i)
            return false;
    return true;
}
