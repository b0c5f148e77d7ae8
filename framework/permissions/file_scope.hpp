#pragma once

#include "framework/permissions/permission_set.hpp"
#include "framework/permissions/user_folders.hpp"
#include "framework/permissions/wildcard.hpp"
#include "framework/values/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// The compiled patterns of one file-access scope. Compiled once; matching reads only.
class FileScope {
  public:
    FileScope() = default;

    /// Compiles both lists. An entry whose folder variable has no folder contributes no
    /// pattern; the other entries still apply. Each entry gives up to two patterns: as written
    /// (with its variable replaced by the folder, whose characters stand for themselves, and
    /// every ".." component dropped but one that begins an entry without a variable, which
    /// stays as written), and with its longest existing leading part in canonical form.
    /// Fails when a pattern does not compile.
    static Result<FileScope> compile(const FileAccessScope& scope, const UserFolders& folders,
                                     bool literal_leading_dot);

    /// `path` is a resolved path (see `decide_path`), decoded with `decode_utf8`.
    bool denies(std::u32string_view path) const;
    bool allows(std::u32string_view path) const;

    const std::vector<WildcardPattern>& allow_patterns() const { return m_allow; }
    const std::vector<WildcardPattern>& deny_patterns() const { return m_deny; }

  private:
    std::vector<WildcardPattern> m_allow;
    std::vector<WildcardPattern> m_deny;
};

/// Decides a path a page named. A symbolic link is decided by its target, an existing path
/// by its canonical form, a missing one as named; a deny pattern of either scope refuses,
/// else an allow pattern of either scope admits. A missing path is also decided in the form
/// it takes once its existing leading part is made canonical, so that neither ".." nor a
/// link along the way can reach a denied folder through a path that does not exist yet.
/// A refusal's text is "forbidden path: " and the path as named.
Status decide_path(std::string_view path, const FileScope& configured, const FileScope& own);

} // namespace lumacast
