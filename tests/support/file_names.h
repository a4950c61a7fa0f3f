// The names of the files in a folder, sorted: what a run left behind.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

// Text is std::string or std::wstring.
template <class Text> std::vector<Text> FileNames(const std::filesystem::path &folder) {
    std::vector<Text> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().template string<typename Text::value_type>());
    std::sort(names.begin(), names.end());
    return names;
}
