// A pack folder made from the input, with a manifest of its own where the
// input has none, built into an archive; an archive that builds installs,
// and holds every file of the folder with its bytes (hidden ones aside).
#include <iterator>

#include "fuzz/input.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/pack.hpp"

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto folder = dir / "pack";
    zvk_fuzz::put_pack(folder, {data, size});
    auto built = zvk_packs::archive::build(folder, dir / "out");
    if (!built) return 0;
    fs::create_directories(dir / "packs");
    auto installed = zvk_packs::archive::install(built->archive, dir / "packs");
    if (!installed) __builtin_trap();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(".")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        const auto copy = installed->dir / it->path().lexically_relative(folder);
        if (contents(copy) != contents(it->path())) __builtin_trap();
    }
    return 0;
}
