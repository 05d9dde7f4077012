// zvk-fuzz-seeds OUTDIR: writes OUTDIR/<target>/<seed> for every fuzz target.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/seeds/table.hpp"

// Goes through the table target by target and stops at the first failure, so a failed run can
// leave earlier seeds behind. Returns 2 for a wrong call and 1 for a file error.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zvk-fuzz-seeds OUTDIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    for (const auto& target : zvk_fuzz::targets()) {
        const fs::path dir = out / target.name;
        std::error_code ec;
        // An existing directory is no error, so a second run can use the same place.
        fs::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
        for (const auto& s : target.seeds()) {
            std::ofstream f(dir / s.name, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
            // A failed open shows here too, because the stream then already has its failbit set.
            if (!f) {
                std::fprintf(stderr, "cannot write %s\n", (dir / s.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
