#include "src/path_exists.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumacast {
namespace {

namespace fs = std::filesystem;

// A small tree in a fresh temporary folder: a folder, a file, a link to each and a broken link.
class PathExistsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(m_root / "folder");
        std::ofstream(m_root / "folder" / "image.png") << "png";
        fs::create_symlink(m_root / "folder" / "image.png", m_root / "link-to-file");
        fs::create_directory_symlink(m_root / "folder", m_root / "link-to-folder");
        fs::create_symlink(m_root / "gone.png", m_root / "broken-link");
    }

    std::string at(const std::string& relative) const { return (m_root / relative).string(); }
    testing_support::TempFolder m_temp{"lumacast-path"};
    const fs::path& m_root = m_temp.root();
};

TEST_F(PathExistsTest, AnswersWhetherAnyEntryExists) {
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {at("folder"), true},
        {at("folder/"), true},
        {at("folder/image.png"), true},
        {at("link-to-file"), true},
        {at("link-to-folder/image.png"), true},
        {at("folder/../folder/image.png"), true},
        {"", false},
        {at("missing"), false},
        {at("missing/image.png"), false},
        {at("folder/image.png/inside"), false},
        {at("broken-link"), false},
        // Everything after the NUL would be cut off by the C call, leaving a folder that exists.
        {at("folder") + std::string(1, '\0') + "missing", false},
        {at("folder/ "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_exists(c.path), c.exists);
    }
}

TEST_F(PathExistsTest, ResolvesARelativePathAgainstTheCurrentFolder) {
    fs::path before = fs::current_path();
    fs::current_path(m_root);
    bool file = path_exists("folder/image.png");
    bool missing = path_exists("image.png");
    fs::current_path(before);
    EXPECT_TRUE(file);
    EXPECT_FALSE(missing);
}

} // namespace
} // namespace lumacast
