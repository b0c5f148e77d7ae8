#include "framework/tools/page_embedder.hpp"

#include <brotli/encode.h>
#include <glib.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace lumacast::tools {

namespace fs = std::filesystem;

Result<std::vector<std::uint8_t>> compress(const std::string& bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
    std::size_t size = out.size();
    if (out.empty() ||
        !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data()))
        return Error{"Brotli compression failed"};
    out.resize(size);
    return out;
}

std::string hash_source(const std::string& bytes) {
    std::uint8_t digest[32];
    gsize length = sizeof digest;
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(bytes.size()));
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string source = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return source;
}

Result<std::vector<PageFile>> read_pages(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error))
        return Error{"not a folder: " + root.string()};

    // A map keeps the keys in byte order, which is the order the host looks them up in.
    std::map<std::string, fs::path> found;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::string relative = fs::relative(it->path(), root).generic_string();
        found.emplace("/" + relative, it->path());
    }
    if (error)
        return Error{"cannot walk " + root.string() + ": " + error.message()};

    std::vector<PageFile> files;
    for (const auto& [key, path] : found) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in)
            return Error{"cannot read " + path.string()};
        files.push_back(PageFile{key, bytes.str(), {}});
    }
    return files;
}

namespace {

Status compress_pages(std::vector<PageFile>& files) {
    for (PageFile& file : files) {
        auto compressed = compress(file.bytes);
        if (!compressed)
            return Error{compressed.error().message + " for " + file.key};
        file.compressed = std::move(*compressed);
    }
    return success();
}

} // namespace

Result<std::vector<PageFile>> collect_pages(const fs::path& root) {
    auto files = read_pages(root);
    if (!files)
        return files;
    if (Status compressed = compress_pages(*files); !compressed)
        return compressed.error();
    return files;
}

namespace {

// A key as a C++ string literal; keys are paths, but quote everything that could end it.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

std::string generate_source(const std::vector<PageFile>& files) {
    std::ostringstream out;
    out << "// Generated from the built pages when the program is built. Do not edit.\n"
           "#include \"framework/pages/embedded_content.hpp\"\n\n"
           "#include <cstdint>\n\n"
           "namespace lumacast {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "// " << files[i].key << ": " << files[i].bytes.size() << " bytes\n";
        out << "constexpr std::uint8_t file_" << i << "[] = {";
        const auto& data = files[i].compressed;
        for (std::size_t j = 0; j < data.size(); ++j) {
            if (j % 24 == 0)
                out << "\n   ";
            out << ' ' << static_cast<unsigned>(data[j]) << ',';
        }
        out << "\n};\n\n";
    }
    out << "} // namespace\n\nEmbeddedContent embedded_pages() {\n    EmbeddedContent content;\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << "    content.files.push_back({" << literal(files[i].key) << ", file_" << i << "});\n";
    for (const PageFile& file : files) {
        if (file.key.ends_with(".js"))
            out << "    content.script_hashes.push_back(" << literal(hash_source(file.bytes)) << ");\n";
    }
    out << "    // No page document holds an inline script, so the per-page list stays empty.\n"
           "    return content;\n}\n\n} // namespace lumacast\n";
    return out.str();
}

std::string pages_digest(const std::vector<PageFile>& files, std::string_view tool) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    auto add = [checksum](std::string_view part) {
        // Each part is preceded by its length, so that no two sets of parts run together alike.
        std::string length = std::to_string(part.size()) + ":";
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(length.data()),
                          static_cast<gssize>(length.size()));
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(part.data()),
                          static_cast<gssize>(part.size()));
    };
    add(tool);
    for (const PageFile& file : files) {
        add(file.key);
        add(file.bytes);
    }
    std::string digest = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    return digest;
}

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Written beside the target and renamed, so that an interrupted build never leaves half a file.
Status replace_file(const fs::path& path, const std::string& bytes) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            return Error{"cannot write " + temporary.string()};
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        return Error{"cannot rename " + temporary.string() + " to " + path.string() + ": " + error.message()};
    return success();
}

} // namespace

Result<Embedding> embed_pages(const fs::path& root, const fs::path& output, std::string_view tool) {
    auto files = read_pages(root);
    if (!files)
        return files.error();
    if (files->empty())
        return Error{root.string() + " holds no file; run `npm run build`"};

    fs::path digest_path = output;
    digest_path += ".digest";
    std::string digest = pages_digest(*files, tool);
    std::optional<std::string> existing = read_file(output);
    if (existing && read_file(digest_path) == digest)
        return Embedding::UpToDate;

    if (Status compressed = compress_pages(*files); !compressed)
        return compressed.error();
    std::string source = generate_source(*files);
    Embedding embedding = Embedding::Unchanged;
    // An unchanged source keeps its time, so the program is not compiled and linked again.
    if (existing != source) {
        if (Status written = replace_file(output, source); !written)
            return written.error();
        embedding = Embedding::Written;
    }
    // Written last: a digest never speaks for a source that is not there yet.
    if (Status recorded = replace_file(digest_path, digest); !recorded)
        return recorded.error();
    return embedding;
}

} // namespace lumacast::tools
