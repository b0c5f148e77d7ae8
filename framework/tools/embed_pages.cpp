// Build-time tool: compiles the built pages' folder into a C++ source.
// Usage: lumacast-embed-pages DIST_DIR OUTPUT_CPP
#include "framework/tools/page_embedder.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIST_DIR OUTPUT_CPP\n", argv[0]);
        return 2;
    }
    auto files = lumacast::tools::collect_pages(argv[1]);
    if (!files) {
        std::fprintf(stderr, "lumacast-embed-pages: %s\n", files.error().message.c_str());
        return 1;
    }
    if (files->empty()) {
        std::fprintf(stderr, "lumacast-embed-pages: %s holds no file; run `npm run build`\n", argv[1]);
        return 1;
    }

    // An unchanged source keeps its time stamp, so the program is not compiled and linked again.
    std::string source = lumacast::tools::generate_source(*files);
    {
        std::ifstream existing(argv[2], std::ios::binary);
        std::ostringstream current;
        current << existing.rdbuf();
        if (existing && current.str() == source)
            return 0;
    }

    // Write beside the target and rename, so an interrupted build never leaves half a source.
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::fprintf(stderr, "lumacast-embed-pages: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror("lumacast-embed-pages: rename");
        return 1;
    }
    return 0;
}
