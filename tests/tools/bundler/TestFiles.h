/*
 * Writes and reads whole files in binary mode, so that no line-ending translation changes the
 * sizes and hashes the tests compare.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bundler_test {

// Creates missing parent folders first, since opening a stream does not, and replaces earlier
// content.
inline void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The stream is not checked: a file that cannot be opened reads as an empty string.
inline std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bundler_test
