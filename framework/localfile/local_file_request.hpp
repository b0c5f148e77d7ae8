#pragma once

#include "framework/localfile/file_source.hpp"
#include "framework/localfile/path_scope.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumacast {

/// What the local-file scheme reads of one HTTP request.
struct LocalFileRequest {
    std::string_view method;
    std::optional<std::string_view> host;  // the Host header
    std::string_view path;                 // the URL path, still percent-encoded
    std::optional<std::string_view> range; // the Range header
};

/// The answer to one request. Every error answer has an empty body; an answer with bytes
/// holds the open file and the part of it to send.
struct LocalFileAnswer {
    int status = 500;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<OpenedFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // the Content-Length
    bool send_body = false;   // false for HEAD and for errors

    /// The value of header `name` (names compared exactly), or nullopt.
    std::optional<std::string_view> header(std::string_view name) const;
};

/// The rules of the local-file scheme for one run: the URL path is "/TOKEN/" followed by the
/// file's absolute path, percent-encoded; the Host header must name `authority`. Scope
/// patterns that do not compile leave nothing to serve.
class LocalFileRules {
  public:
    LocalFileRules(std::string token, std::string authority, std::vector<std::string> scope_patterns,
                   const FileSource& files = system_file_source());

    /// Decides a request and, when it is to be served, opens the file. Refusals come before
    /// the file system is touched.
    LocalFileAnswer answer(const LocalFileRequest& request) const;

  private:
    std::string m_token;
    std::string m_authority;
    std::optional<PathScope> m_scope;
    const FileSource& m_files;
};

/// Compares two texts in time that depends only on their lengths.
bool equals_in_constant_time(std::string_view a, std::string_view b);

} // namespace lumacast
