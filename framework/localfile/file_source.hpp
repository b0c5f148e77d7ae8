#pragma once

#include "framework/values/regular_file.hpp"

#include <string>
#include <variant>

namespace lumacast {

/// Why a file could not be served.
enum class OpenFailure {
    Missing,  // no such file
    Refused,  // the system refuses access
    NotAFile, // a folder, a device, a pipe: nothing with a length to serve
    Failed,   // any other error of the system
};

/// How the local-file scheme opens files: the system's, or a fake in tests.
class FileSource {
  public:
    virtual ~FileSource() = default;
    virtual std::variant<OpenedFile, OpenFailure> open(const std::string& path) const = 0;
};

/// Opens files with the system's calls; only regular files are opened.
const FileSource& system_file_source();

} // namespace lumacast
