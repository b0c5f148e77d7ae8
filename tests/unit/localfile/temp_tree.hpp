// A folder of files for one test, removed when the test ends.
#pragma once

#include "tests/support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace lumacast::testing {

class TempTree : public testing_support::TempFolder {
  public:
    TempTree() : TempFolder("lumacast-localfile") {}

    /// Writes `bytes` to `name` below the root (folders made as needed); returns its path.
    std::string write(const std::string& name, std::string_view bytes) const {
        auto path = root() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }
};

} // namespace lumacast::testing
