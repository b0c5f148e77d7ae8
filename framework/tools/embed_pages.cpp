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
    // The tool's own bytes are part of what the source is made of: a changed tool may write
    // another source from the same pages.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::ostringstream tool;
    tool << self.rdbuf();
    if (!self) {
        std::fprintf(stderr, "lumacast-embed-pages: cannot read its own executable\n");
        return 1;
    }

    auto embedding = lumacast::tools::embed_pages(argv[1], argv[2], tool.str());
    if (!embedding) {
        std::fprintf(stderr, "lumacast-embed-pages: %s\n", embedding.error().message.c_str());
        return 1;
    }
    if (*embedding == lumacast::tools::Embedding::Written)
        std::printf("Embedded the built pages in the program anew\n");
    return 0;
}
