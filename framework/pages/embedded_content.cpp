/*
 * Looks page files up by key in a key-sorted list, and decompresses a found file's Brotli data in
 * 64 KiB steps into one string. It also picks a content type from a key's extension.
 */
#include "framework/pages/embedded_content.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace lumacast {

const EmbeddedFile* EmbeddedContent::find(std::string_view key) const {
    // The binary search relies on `files` being sorted by key; if the entries were out of order,
    // an existing key could be missed.
    auto it =
        std::lower_bound(files.begin(), files.end(), key,
                         [](const EmbeddedFile& file, std::string_view wanted) { return file.key < wanted; });
    if (it == files.end() || it->key != key)
        return nullptr;
    return &*it;
}

Result<std::string> EmbeddedContent::read(std::string_view key) const {
    const EmbeddedFile* file = find(key);
    if (!file)
        return Error{"no embedded file " + std::string(key)};

    // The decoder streams into a growing string, since the stored data do not record the
    // size they decompress to.
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return Error{"out of memory decompressing " + std::string(key)};

    std::string out;
    std::array<std::uint8_t, 64 * 1024> chunk;
    const std::uint8_t* next_in = file->compressed.data();
    std::size_t available_in = file->compressed.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The loop continues while the decoder reports its output buffer full. Each pass appends the
    // chunk size minus what the decoder left unused, so output larger than 64 KiB arrives over
    // several passes.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = chunk.data();
        std::size_t available_out = chunk.size();
        result =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    }
    // The state is destroyed before the result is checked, so both the success return and the
    // error return release it.
    BrotliDecoderDestroyInstance(state);

    // Input that ends early or carries bytes past the end of the stream is damaged data.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
        return Error{"damaged embedded file " + std::string(key)};
    return out;
}

std::string_view content_type_for_key(std::string_view key) {
    struct Type {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr Type types[] = {
        {".html", "text/html"},    {".js", "text/javascript"},    {".css", "text/css"},
        {".svg", "image/svg+xml"}, {".json", "application/json"}, {".png", "image/png"},
        {".ico", "image/x-icon"},  {".woff2", "font/woff2"},
    };
    auto slash = key.rfind('/');
    std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    // The first matching extension wins, and the comparison is case-exact. The name must be longer
    // than the extension, so a key whose name is just ".js" gets octet-stream.
    for (const Type& type : types) {
        if (name.size() > type.extension.size() && name.ends_with(type.extension))
            return type.content_type;
    }
    return "application/octet-stream";
}

} // namespace lumacast
