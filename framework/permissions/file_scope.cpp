/*
 * Compiles a file-access scope's allow and deny entries into wildcard patterns, and decides
 * whether a named path passes the configured scope and the program's own scope. Each entry is read
 * by entry_text, expanded by pattern_forms into one or two texts and compiled by compile_list.
 * decide_path resolves the named path into one or two candidate strings. passes decodes each
 * candidate and checks the deny patterns of both scopes before the allow patterns, and every
 * candidate must pass.
 */
#include "framework/permissions/file_scope.hpp"

#include "framework/values/utf8.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace lumacast {

namespace {

namespace fs = std::filesystem;

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Empty components are dropped, so "//a/" gives just "a"; callers record separately whether the
// path was absolute. When both_separators is false, "\" stays inside a name, as in folder paths
// and resolved paths.
std::vector<std::string> split_components(std::string_view text, bool both_separators) {
    std::vector<std::string> components;
    std::string current;
    for (char c : text) {
        if (c == '/' || (both_separators && c == '\\')) {
            if (!current.empty())
                components.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(std::move(current));
    return components;
}

// Joins only the first `count` components; joining none of an absolute path gives "/".
std::string join(bool absolute, const std::vector<std::string>& components, std::size_t count) {
    std::string path = absolute ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += '/';
        path += components[i];
    }
    return path;
}

// Any other "$" name yields nullopt, and pattern_forms then gives the entry no pattern at all.
std::optional<std::string> folder_of_variable(std::string_view variable, const UserFolders& folders) {
    if (variable == "$APP_CONFIG")
        return folders.config;
    if (variable == "$APP_DATA")
        return folders.data;
    if (variable == "$APP_LOCAL_DATA")
        return folders.local_data;
    if (variable == "$APP_CACHE")
        return folders.cache;
    if (variable == "$APP_LOG")
        return folders.log;
    return std::nullopt;
}

bool is_variable(std::string_view component) {
    return !component.empty() && component.front() == '$';
}

bool has_wildcard(std::string_view component) {
    return component.find_first_of("*?[") != std::string_view::npos;
}

// An entry is either a string or an object whose "path" is a string; compile_list skips anything
// else without an error.
std::optional<std::string> entry_text(const ScopeValue& entry) {
    if (entry.is_string())
        return entry.get<std::string>();
    if (entry.is_object()) {
        auto path = entry.find("path");
        if (path != entry.end() && path->is_string())
            return path->get<std::string>();
    }
    return std::nullopt;
}

// One component of an entry's pattern. A name from a substituted folder stands for itself,
// whatever characters it holds; the entry's own text is pattern text.
struct Component {
    std::string text;
    bool literal = false;

    std::string pattern() const { return literal ? WildcardPattern::escape(text) : text; }
    // A component is plain when it has nothing to expand, which is what lets it be looked up on
    // disk for the canonical form.
    bool plain() const { return literal || !has_wildcard(text); }
};

std::string join_patterns(bool absolute, const std::vector<Component>& components, std::size_t from) {
    // The leading "/" is added only when joining from the first component. A tail joined from a
    // later component stays relative, so it can be appended after a canonical prefix.
    std::string path = absolute && from == 0 ? "/" : "";
    for (std::size_t i = from; i < components.size(); ++i) {
        if (i > from)
            path += '/';
        path += components[i].pattern();
    }
    return path;
}

// The pattern texts of one entry: as written and, when part of it exists, with that part in
// canonical form.
std::vector<std::string> pattern_forms(std::string_view text, const UserFolders& folders) {
    std::vector<std::string> raw = split_components(text, true);
    bool absolute = !text.empty() && is_separator(text.front());
    std::vector<Component> components;
    if (!raw.empty() && is_variable(raw.front())) {
        auto folder = folder_of_variable(raw.front(), folders);
        if (!folder)
            return {};
        for (std::string& name : split_components(*folder, false))
            components.push_back({std::move(name), true});
        absolute = true;
        raw.erase(raw.begin());
    } else if (!raw.empty()) {
        // The first component stays as written, even "..".
        components.push_back({raw.front()});
        raw.erase(raw.begin());
    }
    // A ".." after the first component is dropped, not resolved, so "docs/../secret" becomes
    // "docs/secret".
    for (std::string& component : raw) {
        if (component != "..")
            components.push_back({std::move(component)});
    }

    std::vector<std::string> forms{join_patterns(absolute, components, 0)};
    // Wildcards stop the search for an existing leading part.
    std::size_t plain = 0;
    while (plain < components.size() && components[plain].plain())
        ++plain;
    // Tries the longest plain prefix first and shortens it until one exists. The first existing
    // prefix ends the search, and a canonicalization error ends it too, leaving only the
    // as-written form.
    for (std::size_t count = plain; count > 0; --count) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i)
            names.push_back(components[i].text);
        std::error_code error;
        fs::path prefix = join(absolute, names, count);
        if (!fs::exists(prefix, error))
            continue;
        fs::path canonical = fs::canonical(prefix, error);
        if (error)
            break;
        std::string form = WildcardPattern::escape(canonical.string());
        std::string rest = join_patterns(false, components, count);
        // A "/" is added between the canonical prefix and the rest unless the prefix already ends
        // with one, as "/" itself does.
        if (!rest.empty()) {
            if (form.empty() || form.back() != '/')
                form += '/';
            form += rest;
        }
        // The second form is kept only when it differs, so an entry that is already canonical
        // yields one pattern.
        if (form != forms.front())
            forms.push_back(std::move(form));
        break;
    }
    return forms;
}

Status compile_list(const std::vector<ScopeValue>& entries, const UserFolders& folders, MatchOptions options,
                    std::vector<WildcardPattern>& out) {
    for (const ScopeValue& entry : entries) {
        auto text = entry_text(entry);
        if (!text)
            continue;
        for (const std::string& form : pattern_forms(*text, folders)) {
            // A pattern left out would widen what the scope admits, a deny pattern most of all.
            auto pattern = WildcardPattern::compile(form, options);
            if (!pattern)
                return Error{"the file-access pattern \"" + form +
                             "\" does not compile: " + pattern.error().message};
            // The list is a set: a repeated entry adds nothing.
            if (std::find(out.begin(), out.end(), *pattern) == out.end())
                out.push_back(std::move(*pattern));
        }
    }
    return success();
}

bool any_match(const std::vector<WildcardPattern>& patterns, std::u32string_view path) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const WildcardPattern& pattern) { return pattern.matches(path); });
}

// A path rebuilt from its components with the platform's separator.
std::string rebuilt(std::string_view path) {
    bool absolute = !path.empty() && path.front() == '/';
    auto components = split_components(path, false);
    return join(absolute, components, components.size());
}

// The path is decoded once for all the patterns of both scopes; one that is not UTF-8
// matches none of them, so nothing admits it.
bool passes(std::string_view path, const FileScope& configured, const FileScope& own) {
    std::u32string chars;
    if (!decode_utf8(path, chars))
        return false;
    std::u32string_view decoded(chars);
    // Deny is checked across both scopes first, so a deny pattern in either scope wins over an
    // allow pattern in the other.
    if (configured.denies(decoded) || own.denies(decoded))
        return false;
    return configured.allows(decoded) || own.allows(decoded);
}

} // namespace

Result<FileScope> FileScope::compile(const FileAccessScope& scope, const UserFolders& folders,
                                     bool literal_leading_dot) {
    MatchOptions options{.case_insensitive = true, .paths = true, .literal_leading_dot = literal_leading_dot};
    FileScope compiled;
    // Allow is compiled before deny, and the first failure returns at once, so an error in an
    // allow entry hides any error among the deny entries.
    if (Status allow = compile_list(scope.allow, folders, options, compiled.m_allow); !allow)
        return allow.error();
    if (Status deny = compile_list(scope.deny, folders, options, compiled.m_deny); !deny)
        return deny.error();
    return compiled;
}

bool FileScope::denies(std::u32string_view path) const {
    return any_match(m_deny, path);
}

bool FileScope::allows(std::u32string_view path) const {
    return any_match(m_allow, path);
}

Status decide_path(std::string_view path, const FileScope& configured, const FileScope& own) {
    auto forbidden = [&] { return Error{"forbidden path: " + std::string(path)}; };
    // An empty path, or one containing NUL, is refused before the filesystem is touched.
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return forbidden();

    std::error_code error;
    fs::path subject{std::string(path)};
    // One level of link is followed here. A relative target is taken from the link's folder: a
    // link "/m/a" pointing to "../b" gives "/m/../b", which canonical() resolves further if it
    // exists.
    if (fs::is_symlink(fs::symlink_status(subject, error))) {
        fs::path target = fs::read_symlink(subject, error);
        if (error)
            return forbidden();
        subject = target.is_absolute() ? target : subject.parent_path() / target;
    }

    std::vector<std::string> candidates;
    if (fs::exists(subject, error)) {
        fs::path canonical = fs::canonical(subject, error);
        if (error)
            return forbidden();
        candidates.push_back(canonical.string());
    } else {
        candidates.push_back(rebuilt(subject.string()));
        fs::path weak = fs::weakly_canonical(fs::absolute(subject, error), error);
        if (!error)
            candidates.push_back(rebuilt(weak.lexically_normal().string()));
    }
    for (const std::string& candidate : candidates) {
        if (!passes(candidate, configured, own))
            return forbidden();
    }
    return success();
}

} // namespace lumacast
