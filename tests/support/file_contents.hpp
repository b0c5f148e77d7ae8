#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumacast::testing_support {

/// The bytes of a file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

/// Makes or replaces a file with exactly `bytes`.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace lumacast::testing_support
