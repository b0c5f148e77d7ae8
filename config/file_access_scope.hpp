#pragma once

#include "framework/permissions/permission_set.hpp"

#include <string>

namespace lumacast {

/// The file-system service's scope: the program's five folders alone and with everything
/// below them, every path, and the home folder of the account that built the program in
/// both spellings; the web view's own data folder is denied.
FileAccessScope make_file_access_scope();

/// The home folder of the account that built the program, as the build recorded it.
std::string build_account_home();

} // namespace lumacast
