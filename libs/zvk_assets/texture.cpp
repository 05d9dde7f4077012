/*
 * Maps short texture names to single-image banks and to the blocks of .gro files, and decodes a
 * bank into RGBA levels. TextureIndex::build fills three maps, first from the .fsh files and then
 * from the .gro files; after that the lookups only read them. Each lookup lowers the case of the
 * name, then lets nearest_in choose among namesakes by shared_prefix. load does not use the index
 * and goes straight to the file system.
 */
#include "zvk_assets/texture.hpp"

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "zvk_core/text.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_assets::texture {

namespace {

namespace text_defs = zvk_formats::text_defs;

// The file name without the part from its last ".", lower case.
std::string stem_of(std::string_view name) {
    // The folder goes first, so a dot in a folder name is not taken for the extension:
    // "b.x/Wood.FSH" gives "wood".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return zvk_core::ascii_lower(name);
}

// Everything before the last "/" of a normalised name, or "".
std::string folder_of(std::string_view name) {
    const std::string n = vfs::normalize(name);
    const std::size_t slash = n.rfind('/');
    return slash == std::string::npos ? std::string() : n.substr(0, slash);
}

// The texture of a block's first map line, or none.
std::optional<std::string> first_map_texture(const text_defs::GroStage& block) {
    // A map line too short to name a texture is passed over and the search goes on. The second
    // word of an animmap line is skipped, so "animmap 2 f1 sky" gives "f1".
    for (const auto& stage : block.groups) {
        for (const std::string& line : stage) {
            const auto words = text_defs::split_words(line);
            if (words.empty()) continue;
            const std::string key = zvk_core::ascii_lower(words[0]);
            if ((key == "map" || key == "clampmap") && words.size() >= 2) return std::string(words[1]);
            if (key == "animmap" && words.size() >= 3) return std::string(words[2]);
        }
    }
    return std::nullopt;
}

// Position of the candidate sharing the most with the context, the earliest among equals.
template <class T, class NameOf>
std::optional<std::size_t> nearest_in(const std::vector<T>& list, std::string_view context, NameOf name_of) {
    std::optional<std::size_t> best;
    std::size_t best_shared = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::size_t shared = shared_prefix(name_of(list[k]), context);
        // The first candidate is taken even when it shares nothing, so only an empty list gives
        // none; the strict comparison leaves a tie with the earlier one.
        if (!best || shared > best_shared) {
            best = k;
            best_shared = shared;
        }
    }
    return best;
}

std::optional<std::string> nearest_bank(const TextureIndex& index, const std::string& key, std::string_view context) {
    const auto found = index.banks.find(key);
    if (found == index.banks.end()) return std::nullopt;
    const auto k = nearest_in(found->second, context, [](const std::string& s) -> std::string_view { return s; });
    if (!k) return std::nullopt;
    return found->second[*k];
}

}  // namespace

std::size_t shared_prefix(std::string_view a, std::string_view b) {
    const std::string na = vfs::normalize(a);
    const std::string nb = vfs::normalize(b);
    std::size_t count = 0;
    std::size_t ia = 0, ib = 0;
    for (;;) {
        // With no further "/" the component runs to the end, so a file name is compared like a
        // folder. "a/tex" against "a/tex/wood.fsh" counts "a" and "tex", then stops because the
        // first name is used up.
        const std::size_t ea = std::min(na.find('/', ia), na.size());
        const std::size_t eb = std::min(nb.find('/', ib), nb.size());
        if (std::string_view(na).substr(ia, ea - ia) != std::string_view(nb).substr(ib, eb - ib)) break;
        ++count;
        if (ea == na.size() || eb == nb.size()) break;
        ia = ea + 1;
        ib = eb + 1;
    }
    return count;
}

TextureIndex TextureIndex::build(const vfs::Vfs& vfs) {
    TextureIndex index;
    // with_extension lists in key order, which fixes the order of namesakes and so the winner of a
    // tie.
    for (const std::string& name : vfs.with_extension("fsh")) {
        const auto bytes = vfs.read(name);
        if (!bytes) continue;
        const auto bank = zvk_formats::fsh::Fsh::parse(bytes->view());
        if (!bank || bank->images.size() != 1) continue;
        index.banks[stem_of(name)].push_back(name);
    }
    for (const std::string& name : vfs.with_extension("gro")) {
        const auto bytes = vfs.read(name);
        if (!bytes) continue;
        const auto parsed = text_defs::parse(text_defs::Kind::Gro, bytes->view());
        if (!parsed) continue;
        // std::get throws if the variant holds another alternative, so this type must match the
        // Kind passed to parse.
        for (const text_defs::GroStage& block : std::get<std::vector<text_defs::GroStage>>(*parsed)) {
            auto texture = first_map_texture(block);
            if (!texture) continue;
            const std::string key = zvk_core::ascii_lower(block.name);
            // Both lists must grow together, because render uses a position found in materials to
            // index renders.
            index.renders[key].push_back(groper::Render::of(block.groups));
            index.materials[key].push_back(Material{name, std::move(*texture), groper::Stage::of(block.groups)});
        }
    }
    return index;
}

std::optional<std::size_t> TextureIndex::nearest(std::string_view name, std::string_view context) const {
    const auto found = materials.find(zvk_core::ascii_lower(name));
    if (found == materials.end()) return std::nullopt;
    return nearest_in(found->second, context, [](const Material& m) -> std::string_view { return m.gro; });
}

const Material* TextureIndex::material(std::string_view name, std::string_view context) const {
    const auto k = nearest(name, context);
    if (!k) return nullptr;
    // nearest succeeded with the same lowered key, so at cannot throw. The pointer goes into the
    // index and lasts only while that list is left unchanged.
    return &materials.at(zvk_core::ascii_lower(name))[*k];
}

std::optional<std::string> TextureIndex::find(std::string_view name, std::string_view context) const {
    // Materials may name each other in a ring; a name seen before ends the chain.
    std::unordered_set<std::string> seen;
    std::string key = zvk_core::ascii_lower(name);
    for (;;) {
        // A bank wins over a material of the same name, so a block "Glass" with "map glass" still
        // reaches the bank glass.
        if (banks.count(key) != 0) return nearest_bank(*this, key, context);
        const Material* m = material(key, context);
        if (m == nullptr) return std::nullopt;
        std::string next = zvk_core::ascii_lower(m->texture);
        // A material naming itself ends at once. For A -> B -> A, a and b are put in seen, and the
        // second visit to a fails to insert.
        if (next == key || !seen.insert(key).second) return std::nullopt;
        key = std::move(next);
    }
}

std::optional<StageBanks> TextureIndex::stage(std::string_view name, std::string_view context) const {
    const Material* m = material(name, context);
    if (m == nullptr || !m->stage) return std::nullopt;
    StageBanks out{*m->stage, {}};
    for (const std::string& frame : m->stage->frames) {
        // A frame without a bank still gets an empty slot, so banks[i] belongs to frames[i].
        out.banks.push_back(nearest_bank(*this, zvk_core::ascii_lower(frame), context));
    }
    return out;
}

std::optional<groper::Render> TextureIndex::render(std::string_view name, std::string_view context) const {
    const std::string key = zvk_core::ascii_lower(name);
    const auto k = nearest(key, context);
    if (!k) return std::nullopt;
    const std::string gro_folder = folder_of(materials.at(key)[*k].gro);
    const std::string context_folder = folder_of(context);
    // The "/" test keeps "root/stadiumx" from counting as below "root/stadium"; the size test
    // before it keeps the subscript in range.
    const bool applies = gro_folder.empty() || context_folder == gro_folder ||
                         (context_folder.size() > gro_folder.size() && context_folder.starts_with(gro_folder) &&
                          context_folder[gro_folder.size()] == '/');
    // Only the nearest entry is tried: when it does not apply, a farther one that would apply is
    // not looked for.
    if (!applies) return std::nullopt;
    const auto found = renders.find(key);
    if (found == renders.end() || *k >= found->second.size()) return std::nullopt;
    return found->second[*k];
}

vfs::Result<Texture> load(const vfs::Vfs& vfs, std::string_view name) {
    auto bytes = vfs.read(name);
    if (!bytes) return zvk_core::fail(bytes.error());
    const auto format_error = [&](zvk_formats::util::Error e) {
        return zvk_core::fail(vfs::Error::from_format(std::string(name), std::move(e)));
    };
    const auto bank = zvk_formats::fsh::Fsh::parse(bytes->view());
    if (!bank) return format_error(bank.error());
    if (bank->images.empty()) return format_error(zvk_formats::util::Error::msg("no images"));

    const zvk_formats::fsh::BlockHeader& pixels = bank->images[0].blocks.front();
    const std::size_t stored = bank->images[0].level_sizes.size();
    // The floor of 1 lets a 0 x 0 header still allow one level. For 256 x 64, bit_width(256) is 9,
    // so of ten stored levels nine are decoded.
    const unsigned largest = std::max<unsigned>({1u, pixels.width, pixels.height});
    const std::size_t count = std::min<std::size_t>(stored, std::bit_width(largest));

    Texture texture{std::string(name), {}, pixels.width, pixels.height};
    for (std::size_t level = 0; level < count; ++level) {
        auto decoded = bank->decode_rgba(0, level);
        if (!decoded) return format_error(decoded.error());
        // A block of width or height 0 decodes as one pixel wide or high;
        // the texture says so, or its users would take it for empty.
        if (level == 0) {
            texture.width = decoded->width;
            texture.height = decoded->height;
        }
        texture.levels.push_back(std::move(decoded->rgba));
    }
    return texture;
}

}  // namespace zvk_assets::texture
