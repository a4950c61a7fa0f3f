// Whole files as bytes, for tests that look at what a program left on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui_test {

using Bytes = std::vector<uint8_t>;

// A file's bytes; nothing when it cannot be opened. Shares everything: the
// simulated board may hold its chip file open for writing meanwhile.
std::optional<Bytes> ReadBytes(const std::wstring &path);
// Makes the file anew with exactly these bytes.
bool WriteBytes(const std::wstring &path, const Bytes &bytes);

} // namespace ui_test
