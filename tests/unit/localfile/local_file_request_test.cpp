/*
 * Checks how the local-file rules answer one parsed request (method, Host, URL path, Range) in a
 * fixed order of gates. The token, Host, method, path decoding and scope are checked before the
 * file system is asked, and a recording file source proves that by logging each path it is asked
 * to open. Requests that pass are answered with a status, headers, an open descriptor, an offset
 * and a length. The test reads those bytes back with pread. Further cases cover the Allow header
 * on 405, scope patterns, a scope that fails to compile, a real unreadable file and the
 * constant-time text comparison.
 */
#include "framework/localfile/local_file_request.hpp"

#include "tests/unit/localfile/http_client.hpp"
#include "tests/unit/localfile/temp_tree.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumacast {
namespace {

using testing::TempTree;

// 32 characters long; the "wrong token" and "token cut short" cases change it while keeping or
// shortening that length.
constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
constexpr std::string_view authority = "127.0.0.1:4711";

// Records which paths were opened and can make the system refuse one of them, which works
// as root too, where chmod 000 refuses nothing.
class RecordingFiles final : public FileSource {
  public:
    // Logs every path before deciding, so a refused path still shows up as opened; all other paths
    // go to the real system source.
    std::variant<OpenedFile, OpenFailure> open(const std::string& path) const override {
        opened.push_back(path);
        if (path == refused)
            return OpenFailure::Refused;
        return system_file_source().open(path);
    }
    // Mutable because open is const, yet each call must append here.
    mutable std::vector<std::string> opened;
    // Compared for exact equality with the full path the rules pass in, so SetUp stores the
    // absolute path below the tree's root.
    std::string refused;
};

// Defaults describe a successful GET with the right Host and no Range, so each row states only
// what it changes.
struct RequestCase {
    const char* name = "";
    std::string method = "GET";
    std::optional<std::string> host = std::string(authority);
    // A leading "/" lets a row hand over a raw URL path and skip url_path, so it can carry a bad
    // token or bad escapes.
    std::string path{}; // below the tree's root, or a whole URL path when it starts with "/"
    std::optional<std::string> range{};
    int status = 200;
    std::string body{};         // the bytes the answer carries
    std::string content_type{}; // when the answer carries bytes
    std::optional<std::string> content_range{};
    // Checked against whether the recording source logged any path for this request.
    bool opens = true; // whether the file system is asked at all
};

class LocalFileRequestTest : public ::testing::Test {
  protected:
    // Names with spaces, "#", "%", non-ASCII letters and double dots check that encoding and
    // decoding round-trip and that ".." inside a name or folder name is not taken for a parent
    // component.
    void SetUp() override {
        tree.write("clip.mp4", "0123456789");
        tree.write("with space #1 100%.png", "spaces");
        tree.write("café 日本.jpg", "utf8");
        tree.write("%41.gif", "percent");
        tree.write("film..final.webm", "dots");
        tree.write("a..b/c.mov", "dotted folder");
        tree.write("notes.txt", "text");
        tree.write("empty.bmp", "");
        tree.write("refused.webp", "secret");
        tree.write("sub/inner.png", "inner");
        files.refused = (tree.root() / "refused.webp").string();
    }

    // Builds "/<token>/" followed by the file's absolute path encoded as one component, so the
    // slashes of the path travel inside that single URL segment.
    std::string url_path(std::string_view below_root) const {
        return "/" + std::string(token) + "/" +
               testing::encode_component((tree.root() / below_root).string());
    }

    // Clears the open log first so each row is judged only by its own request; the rules get the
    // all-matching scope "**" and the recording source.
    void check(const RequestCase& test) {
        SCOPED_TRACE(test.name);
        files.opened.clear();
        // url_path is used only for rows whose path does not start with "/".
        std::string path = test.path.starts_with('/') ? test.path : url_path(test.path);
        LocalFileRules rules{std::string(token), std::string(authority), {"**"}, files};
        // The views point into the row, which outlives the answer call that reads them.
        std::optional<std::string_view> host, range;
        if (test.host)
            host = *test.host;
        if (test.range)
            range = *test.range;
        auto answer = rules.answer({test.method, host, path, range});

        EXPECT_EQ(answer.status, test.status);
        EXPECT_EQ(files.opened.empty(), !test.opens);
        std::string body;
        // The answer carries an offset and a length into the open descriptor rather than the
        // bytes, so the test reads exactly that span. HEAD and error answers leave send_body
        // false, and the body stays empty.
        if (answer.send_body) {
            ASSERT_TRUE(answer.file);
            body.resize(answer.length);
            ASSERT_EQ(::pread(answer.file->fd.get(), body.data(), body.size(), off_t(answer.offset)),
                      ssize_t(body.size()));
        }
        EXPECT_EQ(body, test.body);
        // Only successful answers are expected to carry a content type and to advertise byte
        // ranges.
        if (answer.status == 200 || answer.status == 206) {
            EXPECT_EQ(answer.header("Content-Type"), test.content_type);
            EXPECT_EQ(answer.header("Accept-Ranges"), "bytes");
        }
        EXPECT_EQ(answer.header("Content-Range"), test.content_range);
    }

    TempTree tree;
    RecordingFiles files;
};

TEST_F(LocalFileRequestTest, AnswersTheRequestsOfTheTable) {
    // Drops the first character and appends "0", so the token keeps its length and only its
    // content differs.
    const std::string wrong_token =
        "/" + std::string(token.substr(1)) + "0/" + testing::encode_component("/etc/hostname");
    // A path below a file ("clip.mp4/x.png") and a folder both give 404 after opening. A ".."
    // component gives 403 before any open, whether it is split by "/" or "\\", or comes last.
    // Escapes that are invalid, decode to NUL or are not UTF-8 give 400. A lower-case "get" gives
    // 405.
    const RequestCase cases[] = {
        {.name = "whole file", .path = "clip.mp4", .body = "0123456789", .content_type = "video/mp4"},
        {.name = "spaces, # and %",
         .path = "with space #1 100%.png",
         .body = "spaces",
         .content_type = "image/png"},
        {.name = "letters outside ASCII",
         .path = "café 日本.jpg",
         .body = "utf8",
         .content_type = "image/jpeg"},
        {.name = "percent sign decoded once",
         .path = "%41.gif",
         .body = "percent",
         .content_type = "image/gif"},
        {.name = "two dots inside a name",
         .path = "film..final.webm",
         .body = "dots",
         .content_type = "video/webm"},
        {.name = "two dots inside a folder name",
         .path = "a..b/c.mov",
         .body = "dotted folder",
         .content_type = "video/quicktime"},
        {.name = "other type",
         .path = "notes.txt",
         .body = "text",
         .content_type = "application/octet-stream"},
        {.name = "empty file", .path = "empty.bmp", .content_type = "image/bmp"},
        {.name = "first-last",
         .path = "clip.mp4",
         .range = "bytes=2-4",
         .status = 206,
         .body = "234",
         .content_type = "video/mp4",
         .content_range = "bytes 2-4/10"},
        {.name = "open-ended",
         .path = "clip.mp4",
         .range = "bytes=7-",
         .status = 206,
         .body = "789",
         .content_type = "video/mp4",
         .content_range = "bytes 7-9/10"},
        {.name = "suffix",
         .path = "clip.mp4",
         .range = "bytes=-2",
         .status = 206,
         .body = "89",
         .content_type = "video/mp4",
         .content_range = "bytes 8-9/10"},
        {.name = "last past the end",
         .path = "clip.mp4",
         .range = "bytes=8-50",
         .status = 206,
         .body = "89",
         .content_type = "video/mp4",
         .content_range = "bytes 8-9/10"},
        {.name = "unsatisfiable",
         .path = "clip.mp4",
         .range = "bytes=10-",
         .status = 416,
         .content_range = "bytes */10"},
        {.name = "malformed range ignored",
         .path = "clip.mp4",
         .range = "bytes=5-2",
         .body = "0123456789",
         .content_type = "video/mp4"},
        {.name = "HEAD sends no body", .method = "HEAD", .path = "clip.mp4", .content_type = "video/mp4"},
        {.name = "HEAD of a range",
         .method = "HEAD",
         .path = "clip.mp4",
         .range = "bytes=0-0",
         .status = 206,
         .content_type = "video/mp4",
         .content_range = "bytes 0-0/10"},
        {.name = "missing file", .path = "gone.png", .status = 404},
        {.name = "refused by the system", .path = "refused.webp", .status = 403},
        {.name = "a folder", .path = "sub", .status = 404},
        {.name = "a file below a file", .path = "clip.mp4/x.png", .status = 404},
        {.name = "parent component with /", .path = "sub/../clip.mp4", .status = 403, .opens = false},
        {.name = "parent component with \\", .path = "sub\\..\\clip.mp4", .status = 403, .opens = false},
        {.name = "parent component at the end", .path = "sub/..", .status = 403, .opens = false},
        {.name = "relative path",
         .path = "/" + std::string(token) + "/clip.mp4",
         .status = 404,
         .opens = false},
        {.name = "invalid escape",
         .path = "/" + std::string(token) + "/%2Fx%G0.png",
         .status = 400,
         .opens = false},
        {.name = "NUL byte",
         .path = "/" + std::string(token) + "/%2Fx%00.png",
         .status = 400,
         .opens = false},
        {.name = "not UTF-8",
         .path = "/" + std::string(token) + "/%2Fx%FF.png",
         .status = 400,
         .opens = false},
        {.name = "wrong token", .path = wrong_token, .status = 403, .opens = false},
        {.name = "token cut short",
         .path = "/" + std::string(token.substr(0, 31)) + "/" + testing::encode_component("/etc/hostname"),
         .status = 403,
         .opens = false},
        {.name = "no token",
         .path = "/" + testing::encode_component("/etc/hostname"),
         .status = 403,
         .opens = false},
        {.name = "wrong Host", .host = "localhost:4711", .path = "clip.mp4", .status = 403, .opens = false},
        {.name = "Host with another port",
         .host = "127.0.0.1:4712",
         .path = "clip.mp4",
         .status = 403,
         .opens = false},
        {.name = "no Host", .host = std::nullopt, .path = "clip.mp4", .status = 403, .opens = false},
        {.name = "POST", .method = "POST", .path = "clip.mp4", .status = 405, .opens = false},
        {.name = "PUT", .method = "PUT", .path = "clip.mp4", .status = 405, .opens = false},
        {.name = "lower-case get", .method = "get", .path = "clip.mp4", .status = 405, .opens = false},
    };
    for (const auto& test : cases)
        check(test);
}

TEST_F(LocalFileRequestTest, AnswersNotAllowedWithTheMethodsThatAre) {
    // Uses the all-matching scope, so the method is the only gate the request fails.
    LocalFileRules rules{std::string(token), std::string(authority), {"**"}, files};
    auto path = url_path("clip.mp4");
    auto answer = rules.answer({"POST", authority, path, std::nullopt});
    EXPECT_EQ(answer.status, 405);
    // The 405 answer lists the methods that are served, and it carries no body.
    EXPECT_EQ(answer.header("Allow"), "GET, HEAD");
    EXPECT_FALSE(answer.send_body);
}

TEST_F(LocalFileRequestTest, RefusesAPathOutsideTheScopeBeforeOpeningIt) {
    // The scope is an absolute pattern covering only the "sub" folder, so a file at the root of
    // the tree is out of scope.
    LocalFileRules rules{
        std::string(token), std::string(authority), {(tree.root() / "sub/**").string()}, files};
    EXPECT_EQ(rules.answer({"GET", authority, url_path("sub/inner.png"), std::nullopt}).status, 200);
    // Cleared after the successful request so the emptiness check below concerns only the refused
    // one.
    files.opened.clear();
    EXPECT_EQ(rules.answer({"GET", authority, url_path("clip.mp4"), std::nullopt}).status, 403);
    EXPECT_TRUE(files.opened.empty());
}

TEST_F(LocalFileRequestTest, AScopeThatDoesNotCompileServesNothing) {
    ::testing::internal::CaptureStderr();
    // One bad pattern next to a valid "**" is enough: the rules report it on stderr by name and
    // then refuse every request, without opening anything.
    LocalFileRules rules{std::string(token), std::string(authority), {"**", "/a/[b"}, files};
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("/a/[b"), std::string::npos);
    EXPECT_EQ(rules.answer({"GET", authority, url_path("clip.mp4"), std::nullopt}).status, 403);
    EXPECT_TRUE(files.opened.empty());
}

TEST_F(LocalFileRequestTest, UnreadableFileIsForbidden) {
    // Skipped for root because chmod 000 does not stop root from reading; the recording source's
    // refusal covers that case.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file; the fake source covers the refusal";
    auto path = tree.write("locked.png", "locked");
    ::chmod(path.c_str(), 0);
    // Built without a file source, and expected to reach the real file system so that the chmod
    // 000 refusal becomes 403.
    LocalFileRules rules{std::string(token), std::string(authority), {"**"}};
    EXPECT_EQ(rules.answer({"GET", authority, url_path("locked.png"), std::nullopt}).status, 403);
}

TEST(ConstantTimeEquality, ComparesWholeTexts) {
    // Texts compare equal only with identical length and bytes; a shorter prefix is unequal, and
    // two empty texts are equal.
    EXPECT_TRUE(equals_in_constant_time("abc", "abc"));
    EXPECT_FALSE(equals_in_constant_time("abc", "abd"));
    EXPECT_FALSE(equals_in_constant_time("abc", "ab"));
    EXPECT_FALSE(equals_in_constant_time("", "a"));
    EXPECT_TRUE(equals_in_constant_time("", ""));
}

} // namespace
} // namespace lumacast
