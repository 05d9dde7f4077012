// vso-dump FILE...: lists the symbols, imports, relocations and
// disassembled functions of compiled script objects.

#include <cstdio>

#include "testing/vso_listing.hpp"
#include "zvk_core/files.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vso-dump FILE...\n");
        return 2;
    }
    // One bad file does not end the run: its message is printed, the status turns to 1 and stays
    // so even when later files succeed. Status 2 is kept for a call without files.
    int status = 0;
    for (int k = 1; k < argc; ++k) {
        auto bytes = zvk_core::read_file(argv[k]);
        if (!bytes) {
            std::fprintf(stderr, "%s: %s\n", argv[k], bytes.error().text().c_str());
            status = 1;
            continue;
        }
        auto object = zvk_formats::vso::Vso::parse(*bytes);
        if (!object) {
            std::fprintf(stderr, "%s: %s\n", argv[k], object.error().text().c_str());
            status = 1;
            continue;
        }
        // Listings go to stdout and messages to stderr, so redirected output holds listings alone.
        std::printf("%s:\n%s", argv[k], zvk_testing::vso::describe(*object).c_str());
    }
    return status;
}
