#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

// The project's own shaders, from the WGSL tests' corpus.
std::vector<Seed> seeds_wgsl() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(ZVK_WGSL_TESTDATA))
        if (e.path().extension() == ".wgsl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Seed> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.push_back(seed_text(f.parent_path().filename().string() + "_" + f.stem().string(), text.str()));
    }
    return out;
}

}  // namespace zvk_fuzz
