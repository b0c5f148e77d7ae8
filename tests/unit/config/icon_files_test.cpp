#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The compiler sees this file under its absolute path, so the icons are found from here.
const std::filesystem::path icons_dir = std::filesystem::path(__FILE__).parent_path() / "../../../icons";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data.at(at + i));
    return value;
}

struct IcoEntry {
    unsigned size;
    unsigned bits;
    std::string png;
};

std::vector<IcoEntry> read_ico(const std::string& data) {
    EXPECT_EQ(le(data, 0, 2), 0u);
    EXPECT_EQ(le(data, 2, 2), 1u); // an icon, not a cursor
    std::vector<IcoEntry> entries;
    for (std::uint32_t i = 0, count = le(data, 4, 2); i < count; ++i) {
        std::size_t at = 6 + 16 * i;
        unsigned side = le(data, at, 1);
        EXPECT_EQ(le(data, at + 1, 1), side) << "entry " << i << " is not square";
        std::uint32_t length = le(data, at + 8, 4), offset = le(data, at + 12, 4);
        entries.push_back({side == 0 ? 256 : side, le(data, at + 6, 2), data.substr(offset, length)});
    }
    return entries;
}

} // namespace

TEST(IconFiles, IcoHoldsSixPngImagesOf32Bits) {
    auto entries = read_ico(read_file(icons_dir / "icon.ico"));
    ASSERT_EQ(entries.size(), 6u);
    const unsigned sizes[] = {16, 24, 32, 48, 64, 256};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(entries[i].size, sizes[i]);
        EXPECT_EQ(entries[i].bits, 32u);
        ASSERT_GE(entries[i].png.size(), 33u);
        EXPECT_EQ(entries[i].png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // IHDR: width and height big-endian, then bit depth 8 and colour type 6 (RGBA).
        EXPECT_EQ(static_cast<unsigned char>(entries[i].png[19]), sizes[i] % 256);
        EXPECT_EQ(entries[i].png[24], 8);
        EXPECT_EQ(entries[i].png[25], 6);
    }
}

TEST(IconFiles, DefaultIconComesFromThe32PixelImageOfTheIcoFile) {
    // The window icon is decoded from 32x32.png at build time; the icon resource's 32-pixel
    // image must be that very file so the two never drift apart.
    auto entries = read_ico(read_file(icons_dir / "icon.ico"));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[2].png, read_file(icons_dir / "32x32.png"));
}

TEST(IconFiles, PackagingIconsExist) {
    lumacast::AppContext context;
    lumacast::build_context({}, context);
    for (const auto& file : context.build.icon_files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::filesystem::is_regular_file(icons_dir / ".." / file));
    }
}
