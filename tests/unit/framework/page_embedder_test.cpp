/*
 * Exercises the page embedder. It collects every file of a built-pages folder under a key rooted
 * at "/", with its compressed bytes and, for scripts, a sha256 hash source. It then writes a C++
 * source listing them, plus a digest file beside it. The PageTree fixture builds a fresh folder
 * for each test under the temporary directory and removes it afterwards. The tests expect
 * embed_pages to decide whether to write the source again from a digest of the keys, bytes and
 * tool name, whatever the file times say.
 */
#include "framework/pages/embedded_content.hpp"
#include "framework/tools/page_embedder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumacast::tools {
namespace {

namespace fs = std::filesystem;

// A small built-pages folder: nested folders, a binary file, an empty file, two scripts.
class PageTree : public ::testing::Test {
  public:
    // Every test starts from the same tree.
    void SetUp() override { make_tree(); }
    void TearDown() override { fs::remove_all(root); }

    void make_tree() {
        // The process id in the folder name keeps test processes running at once from sharing a
        // folder.
        root = fs::temp_directory_path() / ("lumacast-embed-" + std::to_string(::getpid()));
        // Leftovers from an earlier run with the same id are cleared before the files are written.
        fs::remove_all(root);
        write("index.html", "<!doctype html><script type=\"module\" src=\"/assets/main-1.js\"></script>");
        write("assets/main-1.js", "import './styles-2.js';\n");
        // 100000 identical bytes compress to very little; the decompression test checks this
        // through index 3 in key order.
        write("assets/styles-2.js", std::string(100000, 'x'));
        write("assets/styles-3.css", "body{}");
        // An empty file in a nested folder checks both empty content and deep paths.
        write("assets/deeper/empty.svg", "");
        std::string binary;
        // Every byte value from 0 to 255 appears sixteen times, so compression must round-trip
        // non-text bytes, zero included.
        for (int i = 0; i < 4096; ++i)
            binary += static_cast<char>(i % 256);
        write("Zed.bin", binary);
    }

    // Missing parent folders are created and an existing file is overwritten, which the embedding
    // cases rely on to change a file in place.
    void write(const std::string& relative, const std::string& bytes) {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string read(const std::string& relative) {
        std::ifstream in(root / relative, std::ios::binary);
        // Reads the whole file as raw bytes.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The hash source as the standard tools make it: sha256sum, then Base64 of the digest.
    std::string shell_hash_source(const std::string& relative) {
        // The pipeline turns the hex digest back into its 32 raw bytes before Base64, so the
        // result matches the Base64 of the digest itself, not of its hex text.
        std::string command =
            "sha256sum '" + (root / relative).string() + "' | cut -d' ' -f1 | xxd -r -p | base64";
        FILE* pipe = popen(command.c_str(), "r");
        char line[128] = {};
        // If popen fails or prints nothing, the text stays empty and the comparison fails instead
        // of crashing.
        std::string text = pipe && fgets(line, sizeof line, pipe) ? line : "";
        if (pipe)
            pclose(pipe);
        // Drops the newline that base64 prints at the end.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return "'sha256-" + text + "'";
    }

    fs::path root;
};

// Each key is the file's path relative to the root with a leading "/".
TEST_F(PageTree, CollectsEveryFileUnderItsRootedKeyInKeyOrder) {
    auto files = collect_pages(root);
    // ASSERT stops the test on failure because the lines that follow dereference the result.
    ASSERT_TRUE(files) << files.error().message;
    std::vector<std::string> keys;
    for (const PageFile& file : *files)
        keys.push_back(file.key);
    // Byte order: upper-case letters sort before lower-case ones.
    EXPECT_EQ(keys, (std::vector<std::string>{"/Zed.bin", "/assets/deeper/empty.svg", "/assets/main-1.js",
                                              "/assets/styles-2.js", "/assets/styles-3.css", "/index.html"}));
}

// Feeding only the keys and compressed bytes into EmbeddedContent must give back each file exactly
// as it is on disk.
TEST_F(PageTree, DecompressedBytesEqualTheFiles) {
    auto files = collect_pages(root);
    ASSERT_TRUE(files);
    EmbeddedContent content;
    for (const PageFile& file : *files)
        content.files.push_back({file.key, file.compressed});

    for (const PageFile& file : *files) {
        SCOPED_TRACE(file.key);
        auto bytes = content.read(file.key);
        ASSERT_TRUE(bytes) << bytes.error().message;
        // substr(1) drops the key's leading slash to get the path under the root.
        EXPECT_EQ(*bytes, read(file.key.substr(1)));
    }
    // The large repetitive script is stored in a fraction of its size.
    EXPECT_LT((*files)[3].compressed.size(), 1000u);
}

// 53 characters: "'sha256-" is 8, the Base64 of a 32-byte digest is 44 (one "=" of padding), and
// the closing quote is 1. The empty file checks the hash of empty input.
TEST_F(PageTree, HashSourcesMatchTheStandardTools) {
    for (const char* relative : {"assets/main-1.js", "assets/styles-2.js", "assets/deeper/empty.svg"}) {
        SCOPED_TRACE(relative);
        std::string source = hash_source(read(relative));
        EXPECT_EQ(source.size(), 53u);
        EXPECT_EQ(source, shell_hash_source(relative));
    }
}

TEST_F(PageTree, TheGeneratedSourceListsFilesAndScriptHashesInKeyOrder) {
    auto files = collect_pages(root);
    ASSERT_TRUE(files);
    std::string source = generate_source(*files);

    // main-1.js and styles-2.js sit at indexes 2 and 3 in key order, so the test expects each
    // file's name in the source to carry its position.
    std::size_t main_key = source.find("\"/assets/main-1.js\", file_2");
    std::size_t styles_key = source.find("\"/assets/styles-2.js\", file_3");
    ASSERT_NE(main_key, std::string::npos);
    ASSERT_NE(styles_key, std::string::npos);
    EXPECT_LT(main_key, styles_key);

    std::size_t main_hash = source.find(hash_source(read("assets/main-1.js")));
    std::size_t styles_hash = source.find(hash_source(read("assets/styles-2.js")));
    ASSERT_NE(main_hash, std::string::npos);
    ASSERT_NE(styles_hash, std::string::npos);
    EXPECT_LT(main_hash, styles_hash);
    // Only scripts are hashed.
    EXPECT_EQ(source.find(hash_source(read("index.html"))), std::string::npos);
}

// What a build may do to the pages between two embeddings, and whether the source is to be
// made again. Every file keeps a time from long before the last embedding.
struct EmbeddingCase {
    const char* title;
    // Alters the fixture's tree between the two embeddings.
    void (*change)(PageTree&);
    // Passed only to the second embed_pages; the first always uses "tool".
    std::string tool;
    Embedding expected;
};

// Only an unchanged tree with the same tool may report UpToDate. Any change to the bytes or to the
// list of keys must report Written, even though the times are set back afterwards.
const EmbeddingCase embedding_cases[] = {
    {"nothing changed", [](PageTree&) {}, "tool", Embedding::UpToDate},
    {"a file's bytes, its time as it was",
     [](PageTree& t) { t.write("assets/styles-3.css", "body{margin:0}"); }, "tool", Embedding::Written},
    {"a file added", [](PageTree& t) { t.write("assets/added-4.js", "export {};"); }, "tool",
     Embedding::Written},
    {"a file removed", [](PageTree& t) { fs::remove(t.root / "assets/styles-3.css"); }, "tool",
     Embedding::Written},
    {"a file renamed", [](PageTree& t) { fs::rename(t.root / "Zed.bin", t.root / "Zee.bin"); }, "tool",
     Embedding::Written},
    // The same pages give the same source; the other tool only checks that it does.
    {"another tool", [](PageTree&) {}, "another tool", Embedding::Unchanged},
};

TEST_F(PageTree, EmbedsAgainWhenTheFilesOrTheToolChangeWhateverTheTimes) {
    fs::path output = root.parent_path() / (root.filename().string() + ".cpp");
    // A year before now, well before the first embedding wrote its output, so a check by
    // modification time alone would call the output current.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const EmbeddingCase& c : embedding_cases) {
        SCOPED_TRACE(c.title);
        // Removing the output makes the first embed_pages of each case write it.
        fs::remove(output);
        auto first = embed_pages(root, output, "tool");
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_EQ(*first, Embedding::Written);

        c.change(*this);
        // Every entry's time is set back, the changed or added file included, so no time reveals
        // the change.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            fs::last_write_time(entry.path(), long_ago);
        auto again = embed_pages(root, output, c.tool);
        ASSERT_TRUE(again) << again.error().message;
        EXPECT_EQ(*again, c.expected);

        // Whatever it decided, the source is that of the pages as they are now.
        auto files = collect_pages(root);
        ASSERT_TRUE(files);
        std::ifstream in(output, std::ios::binary);
        // In every case the output must equal generate_source for the tree as it now stands.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), generate_source(*files));

        // Restores the tree the case changed; TearDown runs only once at the end of the whole
        // test.
        make_tree();
    }
    fs::remove(output);
    // The digest file is named after the output with ".digest" appended.
    fs::remove(output.string() + ".digest");
}

TEST_F(PageTree, ASourceWithoutItsDigestIsMadeAgain) {
    fs::path output = root.parent_path() / (root.filename().string() + ".cpp");
    ASSERT_TRUE(embed_pages(root, output, "tool"));
    // The first pass removes only the digest, the second (empty suffix) the output itself. In
    // both, the call must not report UpToDate and must leave an output on disk.
    for (const char* lost : {".digest", ""}) {
        SCOPED_TRACE(std::string("lost: the output") + lost);
        fs::remove(output.string() + lost);
        auto again = embed_pages(root, output, "tool");
        ASSERT_TRUE(again) << again.error().message;
        EXPECT_NE(*again, Embedding::UpToDate);
        EXPECT_TRUE(fs::exists(output));
    }
    fs::remove(output);
    fs::remove(output.string() + ".digest");
}

// Plain concatenation would make these pairs equal. "/a" plus "x/b" reads like "/ax" plus "/b",
// and an empty tree with tool "tool/a" reads like file "/a" with tool "tool". So the digest must
// keep entries and fields apart.
TEST(PageEmbedder, TheDigestTellsApartPagesWhoseNamesAndBytesRunTogether) {
    auto file = [](std::string key, std::string bytes) {
        return PageFile{std::move(key), std::move(bytes), {}};
    };
    std::string one_file = pages_digest({file("/a", "x/b")}, "tool");
    EXPECT_NE(one_file, pages_digest({file("/ax", ""), file("/b", "")}, "tool"));
    EXPECT_NE(one_file, pages_digest({file("/a", "x/b")}, "tool/a"));
    EXPECT_NE(pages_digest({}, "tool/a"), pages_digest({file("/a", "")}, "tool"));
    EXPECT_EQ(one_file, pages_digest({file("/a", "x/b")}, "tool"));
}

// The error message must name the folder that could not be read.
TEST(PageEmbedder, AMissingFolderIsAnError) {
    auto files = collect_pages("/nonexistent/lumacast/dist");
    ASSERT_FALSE(files);
    EXPECT_NE(files.error().message.find("/nonexistent/lumacast/dist"), std::string::npos);
}

} // namespace
} // namespace lumacast::tools
