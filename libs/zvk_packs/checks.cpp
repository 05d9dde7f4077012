/*
 * Gathers findings about one pack folder by running independent checks that append to a shared
 * list. The folder's top-level names are compared with fixed tables, while the shader and texture
 * lists go through their own readers, whose failures become findings. No check stops a later one,
 * so a pack with several faults gets them reported together. The order of the calls in the last
 * function is the order of the findings.
 */
#include "zvk_packs/checks.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "zvk_assets/remaster.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/shader_list.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace {

namespace fs = std::filesystem;

// Entries must be lower case, because names are lowered before they are compared.
constexpr std::array<std::string_view, 17> part_names = {
    "pack.ron", "icon.png", "textures", "movies",  "screens", "hud",     "looks",   "stadiums", "fonts.txt",
    "fonts",    "players",  "props",    "models",  "tuning",  "shaders", "scripts", "disc",
};
// The array size must equal the number of entries: a spare one would be an empty prefix, which
// every name starts with, and unknown parts would no longer be found.
constexpr std::array<std::string_view, 5> document_prefixes = {"readme", "license", "licence", "ofl", "changelog"};

// Parts must match in full, documents only at the start: "README.md" passes by its prefix, but
// "pack.ron.bak" is not "pack.ron".
bool read_by_the_remaster(std::string_view name) {
    const std::string lower = zvk_core::ascii_lower(name);
    if (std::find(part_names.begin(), part_names.end(), lower) != part_names.end()) return true;
    return std::any_of(document_prefixes.begin(), document_prefixes.end(),
                       [&](std::string_view prefix) { return lower.starts_with(prefix); });
}

void check_parts(const Pack& pack, std::vector<Finding>& out) {
    std::error_code ec;
    fs::directory_iterator it(pack.dir, ec);
    if (ec) return;
    std::vector<std::string> names;
    // The error-code forms keep a failing read from throwing; names gathered before the failure
    // are still checked.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(detail::shown(it->path().filename()));
    }
    // Directory order is unspecified, so sorting keeps the findings the same from run to run. The
    // order is by bytes, with "A.txt" before "b.txt".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.starts_with(".") || read_by_the_remaster(name)) continue;
        out.push_back({Severity::Warning, fmt::format("{}: not a part the remaster reads (it is left alone)", name)});
    }
}

void check_shaders(const Pack& pack, std::vector<Finding>& out) {
    const auto folder = pack.part("shaders");
    if (!folder) return;
    auto list = ShaderList::read(*folder);
    // Without a readable list there is nothing to compare, so the reader's own text is the only
    // shader finding.
    if (!list) {
        out.push_back({Severity::Error, list.error().text()});
        return;
    }
    if (list->materials.empty() && list->post.empty()) {
        out.push_back({Severity::Warning, "shaders/: shaders.ron lists no shaders, so none are drawn"});
        return;
    }
    auto missing = [&](const std::string& file) {
        // The game finds shader files with backslashes between folders
        // too, so the check looks them up the same way.
        if (!Stack::shader_file(*folder, file))
            out.push_back({Severity::Error, fmt::format("shaders/shaders.ron names {}, which is not there", file)});
    };
    for (const MaterialShaderEntry& m : list->materials)
        missing(m.file);
    for (const PostPassEntry& p : list->post)
        missing(p.file);
    // A separate pass keeps the missing-file errors ahead of these warnings. One texture or one
    // material is enough to avoid the warning.
    for (const MaterialShaderEntry& m : list->materials)
        if (m.textures.empty() && m.materials.empty())
            out.push_back({Severity::Warning, fmt::format("shaders/{}: names no textures or materials", m.file)});
    for (const PostPassEntry& p : list->post)
        if (p.params.size() > 8)
            out.push_back({Severity::Warning, fmt::format("shaders/{}: only 8 params are passed", p.file)});
}

void check_textures(const Pack& pack, std::vector<Finding>& out) {
    // A pack with neither the list nor the folder has no texture finding; the folder alone is an
    // error.
    if (const auto list = pack.part("textures/textures.txt")) {
        // The problems the reader collects are the pack tools' to report.
        if (auto read = zvk_assets::remaster::Remastered::read(*list); !read)
            out.push_back({Severity::Error, read.error().text()});
        return;
    }
    if (pack.part("textures"))
        out.push_back({Severity::Error, "textures/ without textures.txt (the list of what each PNG replaces)"});
}

}  // namespace

std::vector<Finding> check(const Pack& pack) {
    std::vector<Finding> out;
    check_parts(pack, out);
    // The folder's presence alone counts, so even an empty "tuning" is an error in a visual pack.
    if (pack.manifest.kind == Kind::Visual && pack.part("tuning"))
        out.push_back({Severity::Error, "tuning/ changes how the game plays: the manifest's kind must be Gameplay"});
    if (pack.part("scripts"))
        out.push_back({Severity::Error, "scripts/ is reserved for scripted mechanics, which this version cannot run"});
    check_shaders(pack, out);
    // A warning only, so a mismatched engine does not stop an archive from being built.
    if (!pack.manifest.fits_engine())
        out.push_back({Severity::Warning,
                       fmt::format("made for remaster {}, this is {}", pack.manifest.engine, engine_version)});
    check_textures(pack, out);
    return out;
}

}  // namespace zvk_packs
