#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

namespace {

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The project's own shaders, from the WGSL tests' corpus. Pack shaders use
// the interface that the engine puts in front of them, as the tests do.
std::vector<Seed> seeds_wgsl() {
    namespace fs = std::filesystem;
    const fs::path root = ZVK_WGSL_TESTDATA;
    const std::string post = read(root / "system/post.wgsl");
    const std::string material = read(root / "system/remaster.wgsl");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".wgsl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Seed> out;
    for (const auto& f : files) {
        std::string text = read(f);
        const bool defines = text.find("struct PostIn") != std::string::npos || text.find("struct VsOut") != std::string::npos;
        if (!defines && text.find("PostIn") != std::string::npos) text = post + "\n" + text;
        else if (!defines && text.find("VsOut") != std::string::npos) text = material + "\n" + text;
        out.push_back(seed_text(f.parent_path().filename().string() + "_" + f.stem().string(), text));
    }
    return out;
}

}  // namespace zvk_fuzz
