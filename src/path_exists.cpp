#include "src/path_exists.hpp"

#include <sys/stat.h>

namespace lumacast {

bool path_exists(const std::string& path) {
    // The C call would stop at an embedded NUL and look up a different, shorter path.
    if (path.find('\0') != std::string::npos)
        return false;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace lumacast
