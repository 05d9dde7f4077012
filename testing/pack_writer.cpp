/*
 * Builds pack and profile records as RON text by joining strings, and writes pack folders to disk,
 * one of them full of faults. The folder writers put their files down through write_file, which
 * makes parent folders and replaces old content. Model bytes travel as std::string, so text and
 * binary files take the same path. scenery_files only builds its list in memory, and write_scenery
 * puts that list on disk.
 */
#include "testing/pack_writer.hpp"

#include <fstream>

#include "testing/glb_writer.hpp"
#include "zvk_core/rust_fmt.hpp"

namespace zvk_testing {

namespace {

// debug_str has to supply the surrounding quotes as well as the escapes, since no caller adds
// them.
std::string quoted(const std::string& text) { return zvk_core::debug_str(text); }

// Each item leaves a comma behind it, which RON allows before the closing bracket; no items give
// [].
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const auto& item : items)
        out += quoted(item) + ", ";
    return out + "]";
}

std::string option(const std::optional<std::string>& text) { return text ? "Some(" + quoted(*text) + ")" : "None"; }

}  // namespace

// kind goes in without quotes because it is a variant name in RON, so it must be a plain
// identifier.
std::string pack_ron(const PackSpec& spec) {
    return "Pack(\n"
           "    id: " + quoted(spec.id) + ",\n" +
           "    name: " + quoted(spec.name) + ",\n" +
           "    version: " + quoted(spec.version) + ",\n" +
           "    kind: " + spec.kind + ",\n" +
           "    engine: " + quoted(spec.engine) + ",\n" +
           "    requires: " + list(spec.requires_) + ",\n" +
           "    conflicts: " + list(spec.conflicts) + ",\n" +
           ")\n";
}

std::filesystem::path write_pack(const std::filesystem::path& dir, const PackSpec& spec) {
    write_file(dir, "pack.ron", pack_ron(spec));
    return dir;
}

// Binary mode keeps line ends and model bytes unchanged. relative must not be an absolute path, as
// joining one would discard dir.
std::filesystem::path write_file(const std::filesystem::path& dir, const std::string& relative,
                                 const std::string& text) {
    const std::filesystem::path file = dir / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return file;
}

std::vector<std::pair<std::string, std::string>> scenery_files(const std::vector<std::string>& models,
                                                                const std::optional<std::string>& config) {
    const auto bytes = glb::sample_model().finish();
    std::vector<std::pair<std::string, std::string>> files;
    // The iterator pair keeps zero bytes, where a C string would end at the first one.
    for (const auto& name : models) files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    if (config) files.emplace_back("stadium.ron", *config);
    return files;
}

std::filesystem::path write_scenery(const std::filesystem::path& folder, const std::vector<std::string>& models,
                                    const std::optional<std::string>& config) {
    // Needed when models and config are both empty, since no file write would then make the
    // folder.
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : scenery_files(models, config)) write_file(folder, name, bytes);
    return folder;
}

std::filesystem::path write_untidy_pack(const std::filesystem::path& dir) {
    write_pack(dir, {.id = "test.untidy", .kind = "Gameplay"});
    write_file(dir, "notes.bin");

    glb::Writer player = glb::sample_model();
    const auto bare = player.material("bare", std::nullopt);
    // The triangle has positions but no texture coordinates or joints. It is added beside the
    // sample's own primitives and must be in place before finish makes the bytes.
    glb::Json triangle{{"attributes", {{"POSITION", player.accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}},
                       {"material", bare}};
    player.doc["meshes"][0]["primitives"].push_back(triangle);
    const auto player_bytes = player.finish();
    write_file(dir, "players/England/chaser1.glb", std::string(player_bytes.begin(), player_bytes.end()));
    const auto sample = glb::sample_model().finish();
    const std::string sample_text(sample.begin(), sample.end());
    write_file(dir, "models/nosuch.glb", sample_text);

    write_file(dir, "fonts.txt", "Menu = fonts/missing.ttf\n");
    write_file(dir, "textures/textures.txt", "pngs/missing.png = stadium/england/gfx/grass.fsh\n");

    // The two scripts differ in the letter case of their extension, so a search that minds case
    // would miss one.
    write_file(dir, "tuning/a.cli", "No.Such.Entry 1\n");
    write_file(dir, "tuning/b.CLI", "Another.Missing.Entry 2\n");
    write_file(dir, "tuning/teams/England/c.cli", "Team.Missing.Entry 3\n");

    write_file(dir, "shaders/shaders.ron",
               "(materials: [(file: \"gone.wgsl\", textures: [\"x\"]), (file: \"latin.wgsl\", textures: [\"x\"]),"
               " (file: \"bad.wgsl\", textures: [\"x\"])])");
    // A lone E9 byte opens a three-byte UTF-8 sequence, and the newline after it cannot continue
    // one.
    write_file(dir, "shaders/latin.wgsl", "// caf\xe9\n");
    write_file(dir, "shaders/bad.wgsl", "this is not a shader\n");

    // The missing closing parenthesis is what makes this look unreadable.
    write_file(dir, "looks/england.ron", "(sun: 1.0");
    // These names differ only in case. On a file system that ignores case, the second write would
    // replace the first.
    write_file(dir, "hud/Match.ron", "(elements: [])");
    write_file(dir, "hud/match.ron", "(elements: [");

    write_file(dir, "stadiums/england/stadium.glb", sample_text);
    write_file(dir, "stadiums/loose/Extra.GLB", sample_text);
    // Made directly, because write_file creates a folder only along with a file in it.
    std::filesystem::create_directories(dir / "stadiums/bare");
    write_file(dir, "stadiums/notes.txt");
    return dir;
}

// Entries keep the order of spec.packs, so the first is the top one. exe is always None, and
// absent paths also become None.
std::string profile_ron(const ProfileSpec& spec) {
    std::string packs;
    for (const auto& [id, enabled] : spec.packs)
        packs += "        Entry(id: " + quoted(id) + ", enabled: " + (enabled ? "true" : "false") + "),\n";
    return "Profile(\n"
           "    data: " + option(spec.data) + ",\n" +
           "    exe: None,\n"
           "    packs_dir: " + option(spec.packs_dir) + ",\n" +
           "    packs: [\n" + packs + "    ],\n" +
           ")\n";
}

}  // namespace zvk_testing
