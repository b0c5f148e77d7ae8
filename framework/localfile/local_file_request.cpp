/*
 * Decides each request of the local-file scheme in a fixed order: Host and token, then method,
 * then the decoded path and its scope, and only then the file is opened and the Range header read.
 * Each refusal returns at once with a status and no file. An answer that serves bytes carries the
 * open file, the offset and length to send and the headers describing them; HEAD gets the same
 * headers with send_body false.
 */
#include "framework/localfile/local_file_request.hpp"

#include "framework/localfile/byte_range.hpp"
#include "framework/localfile/request_path.hpp"

#include <cstdio>

namespace lumacast {
namespace {

LocalFileAnswer error_answer(int status) {
    // Only the status is set: headers stay empty, length 0 and send_body false, so the body is
    // empty.
    LocalFileAnswer answer;
    answer.status = status;
    return answer;
}

int status_of(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::Missing:
    case OpenFailure::NotAFile:
        return 404;
    case OpenFailure::Refused:
        return 403;
    case OpenFailure::Failed:
        break;
    }
    // Failed leaves the switch and is answered with 500.
    return 500;
}

} // namespace

std::optional<std::string_view> LocalFileAnswer::header(std::string_view name) const {
    // The first pair with exactly this name wins, so a name added twice answers with its earlier
    // value.
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return std::nullopt;
}

bool equals_in_constant_time(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

LocalFileRules::LocalFileRules(std::string token, std::string authority,
                               std::vector<std::string> scope_patterns, const FileSource& files)
    : m_token(std::move(token)), m_authority(std::move(authority)), m_files(files) {
    // Refusing everything is the safe side of a scope that cannot be read.
    auto scope = PathScope::compile(scope_patterns);
    if (scope)
        m_scope = std::move(*scope);
    else
        std::fprintf(stderr, "lumacast: %s; the local-file scheme serves nothing\n",
                     scope.error().message.c_str());
}

LocalFileAnswer LocalFileRules::answer(const LocalFileRequest& request) const {
    // Every local process can reach the loopback port: a request must name our address (which
    // defeats pages that rebind a name of their own to 127.0.0.1) and carry this run's token.
    if (!request.host || *request.host != m_authority)
        return error_answer(403);
    auto path = request.path;
    if (!path.starts_with('/'))
        return error_answer(403);
    path.remove_prefix(1);
    auto slash = path.find('/');
    if (slash == std::string_view::npos || !equals_in_constant_time(path.substr(0, slash), m_token))
        return error_answer(403);
    // With token "abc", the path "/abc//home/u/a.mp4" leaves "/home/u/a.mp4" here; "/abc" with no
    // second slash was refused above.
    path.remove_prefix(slash + 1);

    bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        auto answer = error_answer(405);
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }

    auto file_path = percent_decode_utf8(path);
    if (!file_path)
        return error_answer(400);
    // The parent check runs on the decoded path, so ".." written with percent escapes is caught as
    // well.
    if (has_parent_component(*file_path))
        return error_answer(403);
    // A relative path would name a file below the program's working folder, which no page
    // can mean: the pages hold absolute paths only.
    if (!file_path->starts_with('/'))
        return error_answer(404);
    // An empty scope, left when the patterns did not compile, refuses every path.
    if (!m_scope || !m_scope->allows(*file_path))
        return error_answer(403);

    auto opened = m_files.open(*file_path);
    if (auto* failure = std::get_if<OpenFailure>(&opened))
        return error_answer(status_of(*failure));
    auto& file = std::get<OpenedFile>(opened);
    const auto size = file.size;

    LocalFileAnswer answer;
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    // The range is read only after the open succeeds, since its meaning depends on the file's
    // size.
    auto range = parse_range(request.range, size);
    if (std::holds_alternative<UnsatisfiableRange>(range)) {
        answer.status = 416;
        answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return answer;
    }
    answer.headers.emplace_back("Content-Type", std::string(media_type_of(*file_path)));
    if (auto* part = std::get_if<ByteRange>(&range)) {
        answer.status = 206;
        answer.offset = part->first;
        answer.length = part->length();
        // For size 100 and part 10-99 this reads "bytes 10-99/100", with length 90.
        answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(part->first) + "-" +
                                                         std::to_string(part->last) + "/" +
                                                         std::to_string(size));
    } else {
        answer.status = 200;
        answer.length = size;
    }
    // An empty file served whole has length 0, so no body is sent even for GET.
    answer.send_body = !head && answer.length > 0;
    answer.file = std::move(file);
    return answer;
}

} // namespace lumacast
