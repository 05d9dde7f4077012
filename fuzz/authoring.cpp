// A pack's texture list as the studio edits it: the input is the list;
// each texture of its first entry is taken out (then no entry names it)
// and given a new PNG (then exactly one entry does). A list that is not
// UTF-8 does not read, so is left as it is.
#include <algorithm>

#include "fuzz/input.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/authoring.hpp"

namespace {

std::size_t naming(const std::filesystem::path& list, const std::string& key) {
    std::ifstream in(list, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::size_t count = 0;
    for (const auto& e : zvk_packs::authoring::entries(text))
        count += static_cast<std::size_t>(std::count(e.names.begin(), e.names.end(), key));
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace authoring = zvk_packs::authoring;
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto pack = dir / "pack";
    const auto list = zvk_fuzz::put(authoring::texture_list(pack), {data, size});
    const auto found = authoring::entries(zvk_fuzz::text_of({data, size}));
    if (found.empty() || zvk_core::utf8_lossy({data, size}) != zvk_fuzz::text_of({data, size})) return 0;
    const auto textures = pack / "textures";
    for (const std::string& name : found.front().names) {
        auto removed = authoring::remove_texture(pack, name);
        if (!removed) continue;
        if (naming(list, name) != 0) __builtin_trap();
        // What is left for the caller to delete lies in the textures folder.
        if (*removed) {
            const auto rel = (*removed)->lexically_normal().lexically_relative(textures);
            if (rel.empty() || *rel.begin() == "..") __builtin_trap();
        }
        if (name.empty() || name.find_first_of(" \t\r\n\v\f#") != std::string::npos) continue;
        if (!authoring::add_texture(pack, name, textures / "new.png")) continue;
        if (naming(list, zvk_assets::vfs::normalize(name)) != 1) __builtin_trap();
    }
    return 0;
}
