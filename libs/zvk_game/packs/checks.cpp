/*
 * Runs a pack's files through readers, parsers and importers and gathers what they object to in
 * one list of errors and warnings. `check` opens the folder, hands the pack to `findings`, prints
 * the list and turns it into a verdict. `findings` starts from the pack library's own list and
 * appends the models first, then one helper's results after another. The helpers share the same
 * `out` list and go on after a bad file, so one bad entry does not hide the next. Errors alone
 * spoil the verdict; warnings are only printed.
 */
#include "zvk_game/packs/checks.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/glb.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/packs/files.hpp"
#include "zvk_game/stadium/looks.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/scene.hpp"
#include "zvk_packs/any_case.hpp"
#include "zvk_packs/shader_list.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_render/custom.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_video/avc.hpp"
#include "zvk_video/openh264.hpp"

namespace zvk_game::packs {

namespace {

namespace fs = std::filesystem;
using zvk_packs::Severity;

// Scripts are small texts; a file far larger is refused rather than read whole.
constexpr std::uint64_t largest_script = 16u << 20;

// Only the wording of the warning in `check_hud` uses these names. `zvk_hud::built_in` decides
// whether a scene is known, so the two must be kept in step by hand.
constexpr std::array<std::string_view, 2> drawn_scenes = {"match", "challenge"};

void error(Findings& out, std::string text) { out.push_back({Severity::Error, std::move(text)}); }
void warning(Findings& out, std::string text) { out.push_back({Severity::Warning, std::move(text)}); }

// The overload with an error code does not throw for a path that cannot be examined; the answer is
// then false, as for a missing file.
bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Whether a path a pack's list names stays inside the pack's folder. Only
// such files are looked at: what a pack names elsewhere counts as missing.
bool inside(const fs::path& dir, const fs::path& path) {
    // Both sides are normalized first, so that ".." steps in the middle of a path are folded
    // before the test. With the folder "p", "p/fonts/a.ttf" becomes "fonts/a.ttf" and passes,
    // while "p/fonts/../../a.ttf" becomes "../a.ttf" and does not. An empty result means that no
    // relative path exists, as between an absolute and a relative one.
    const fs::path relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// The test on the path's text comes first, so the disk is not asked about a path that leaves the
// pack.
bool in_pack(const zvk_packs::Pack& pack, const fs::path& path) { return inside(pack.dir, path) && is_regular(path); }

// The entries of a folder in the order the listing gives; none when it
// cannot be listed, and the listing stops at an entry that cannot be read.
std::vector<fs::path> entries_of(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // Opening and stepping share `ec`: a folder that does not exist ends the loop before its first
    // turn, so callers need not test for one.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    return out;
}

std::string joined(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

void check_fonts(const zvk_packs::Pack& pack, Findings& out) {
    const auto path = pack.part("fonts.txt");
    if (!path) return;
    auto list = zvk_text::FontList::read(*path);
    if (!list) {
        // The reader's text begins with the path of the list already, so no prefix is added.
        error(out, list.error().text());
        return;
    }
    const auto font = [&](const fs::path& file) {
        if (!in_pack(pack, file)) error(out, fmt::format("fonts.txt: {}: no such font file", shown(file)));
    };
    // Families come in no fixed order, so the errors for faces may change places between runs;
    // those for fallbacks follow the list. A missing file that is named twice is reported twice.
    for (const auto& [family, files] : list->faces) {
        font(files.regular);
        if (files.italic) font(*files.italic);
    }
    for (const fs::path& file : list->fallbacks)
        font(file);
}

void check_pngs(const zvk_packs::Pack& pack, Findings& out) {
    const auto path = pack.part("textures/textures.txt");
    if (!path) return;
    const auto list = zvk_assets::remaster::Remastered::read(*path);
    // A list that does not read adds no finding here, unlike in `check_fonts`; this helper speaks
    // only of missing PNGs.
    if (!list) return;
    for (const auto& [texture, png] : list->textures())
        if (!in_pack(pack, png)) error(out, fmt::format("{}: no such PNG (for {})", shown(png), texture));
}

void check_scripts(const fs::path& folder, Findings& out) {
    // `cli_files` picks what counts as a script: a readme.txt, or a folder that happens to be
    // called folder.cli, is not run.
    for (const fs::path& script : zvk_packs::cli_files(folder)) {
        auto bytes = zvk_core::read_regular_file(script, largest_script);
        if (!bytes) {
            error(out, fmt::format("{}: {}", shown(script), bytes.error().text()));
            continue;
        }
        // A console of its own, so that one script's settings never reach the next.
        zvk_sim::console::Console console;
        // A run gives back a list of errors, so one script can add several findings, each with the
        // script's path in front.
        for (const zvk_sim::console::Error& e : console.run_script(*bytes))
            error(out, fmt::format("{}: {}", shown(script), e.text()));
    }
}

// Runs the scripts directly in tuning/, then those one level down in each folder of tuning/teams.
// A loose file beside the team folders, such as tuning/teams/notes.cli, is passed over without a
// finding.
void check_tuning(const zvk_packs::Pack& pack, Findings& out) {
    check_scripts(pack.dir / "tuning", out);
    std::vector<fs::path> teams = entries_of(pack.dir / "tuning" / "teams");
    // A directory listing has no guaranteed order; sorting keeps the report the same from run to
    // run.
    std::sort(teams.begin(), teams.end());
    for (const fs::path& team : teams)
        if (is_folder(team)) check_scripts(team, out);
}

// Shared by material shaders and post passes: `Entry` needs only a `file` member, and `check`
// takes the source text and gives a result whose error can be printed. A source that is not valid
// UTF-8 fails in `read_text`, before `check` sees it.
template <class Entry, class Check>
void check_shader(const fs::path& folder, const Entry& entry, Check check, Findings& out) {
    const auto file = zvk_packs::Stack::shader_file(folder, entry.file);
    // An entry whose file is not found is skipped here without a finding.
    if (!file) return;
    auto text = read_text(*file);
    if (!text) {
        error(out, fmt::format("shaders/{}: {}", entry.file, text.error()));
        return;
    }
    if (auto checked = check(*text); !checked) error(out, fmt::format("shaders/{}: {}", entry.file, checked.error()));
}

void check_shaders(const zvk_packs::Pack& pack, Findings& out) {
    const auto folder = pack.part("shaders");
    if (!folder) return;
    const auto list = zvk_packs::ShaderList::read(*folder);
    if (!list) return;
    for (const zvk_packs::MaterialShaderEntry& entry : list->materials)
        check_shader(*folder, entry, zvk_render::custom::check_material, out);
    for (const zvk_packs::PostPassEntry& entry : list->post)
        check_shader(*folder, entry, zvk_render::custom::check_post, out);
}

// The entry read as text and given to `parse`, whose error is a text.
template <class Parse>
void check_text(const fs::path& entry, Parse parse, Findings& out) {
    auto text = read_text(entry);
    if (!text) {
        error(out, fmt::format("{}: {}", shown(entry), text.error()));
        return;
    }
    if (auto parsed = parse(*text); !parsed) error(out, fmt::format("{}: {}", shown(entry), parsed.error()));
}

// There is no filter on the extension: whatever lies in looks/ is parsed as a look, so a stray
// note there is reported as an error.
void check_looks(const zvk_packs::Pack& pack, Findings& out) {
    for (const fs::path& entry : entries_of(pack.dir / "looks"))
        check_text(entry, zvk_game::looks::parse, out);
}

void check_hud(const zvk_packs::Pack& pack, Findings& out) {
    const std::vector<std::string> names(drawn_scenes.begin(), drawn_scenes.end());
    for (const fs::path& entry : entries_of(pack.dir / "hud")) {
        check_text(entry, zvk_hud::Scene::from_ron, out);
        // The stem is the scene's name, "match" for hud/match.ron. This test does not depend on
        // the parse above: a good scene with an unknown name gets just the warning, a broken one
        // gets both findings.
        if (!zvk_hud::built_in(shown(entry.stem())))
            warning(out, fmt::format("{}: not a HUD scene the game draws ({})", shown(entry), joined(names)));
    }
}

// Takes each entry as one stadium and gives it one finding at most. No .glb at all is an error; a
// folder with only stands.GLB passes that test, as case is ignored, and gets the warning about the
// arena.
void check_stadiums(const zvk_packs::Pack& pack, Findings& out) {
    for (const fs::path& entry : entries_of(pack.dir / "stadiums")) {
        const std::vector<fs::path> files = zvk_packs::files_in(entry);
        const bool scenery = std::any_of(files.begin(), files.end(), [](const fs::path& file) {
            return zvk_core::eq_ignore_ascii_case(shown(file.extension()), ".glb");
        });
        if (!scenery)
            error(out, fmt::format("{}: no .glb scenery", shown(entry)));
        else if (!is_regular(entry / "stadium.glb"))
            warning(out, fmt::format("{}: no stadium.glb (the arena)", shown(entry)));
    }
}

// The game's decoder shows only baseline pictures: a movie of another
// profile would play with most of its pictures wrong. Files that do not
// open are left to the game, which plays the disc's movie instead.
void check_movies(const zvk_packs::Pack& pack, Findings& out) {
    for (const fs::path& entry : entries_of(pack.dir / "movies")) {
        if (!zvk_core::eq_ignore_ascii_case(shown(entry.extension()), ".mp4")) continue;
        const auto movie = zvk_video::openh264::prepare(entry.string(), 1, 1);
        // A movie is reported only when it opens and its profile cannot be shown: a text file
        // named broken.mp4 adds nothing, a high profile movie is an error.
        if (!movie || movie->decodable) continue;
        error(out, fmt::format("{}: H.264 {} profile, which the game's decoder does not show (make it with -profile:v "
                               "baseline)",
                               shown(entry), zvk_video::avc::profile_name(movie->profile)));
    }
}

}  // namespace

// A name without a slash is a kind of its own, and capitals sort before small letters: "fonts",
// "hud/match" and "Hud/x" give "1 Hud, 1 fonts, 1 hud".
std::string slot_counts(const std::vector<std::string>& files) {
    if (files.empty()) return "nothing the remaster reads";
    return joined(zvk_packs::counts(zvk_packs::kind_counts(files)));
}

Findings model_findings(const zvk_packs::Pack& pack, const zvk_assets::vfs::Vfs& game_data) {
    Findings out;
    // Built once for the whole pack and shared by the loads of the game's models and the skinned
    // imports below.
    const auto textures = zvk_assets::texture::TextureIndex::build(game_data);
    for (const std::string& name : pack.model_paths()) {
        const auto file = pack.model(name);
        if (!file) continue;
        const std::string path = shown(*file);
        // The game's own model comes first because it decides how the pack's file is imported.
        // Without one there is nothing to replace, so the file gets a warning and is not opened.
        const auto own = zvk_assets::model::load(game_data, textures, name);
        if (!own) {
            warning(out, fmt::format("{}: the game has no model {} to stand in for", path, name));
            continue;
        }
        // A model with a skeleton is imported against that skeleton, which lets the report name
        // joints without a bone; one without is read as plain scenery.
        auto imported = own->skeleton ? zvk_assets::glb::load(game_data, textures, file->string(),
                                                              own->skeleton->path, name, true)
                                      : zvk_assets::glb::load_scenery(file->string());
        if (!imported) {
            error(out, fmt::format("{}: {}", path, imported.error().text()));
            continue;
        }
        // From here on the import has succeeded. What the report lists was dropped or changed on
        // the way, so it is worth a warning and does not fail the pack.
        const zvk_assets::glb::GlbReport& report = imported->report;
        if (!report.unmatched_joints.empty())
            warning(out, fmt::format("{}: joints the skeleton has no bone of (their vertices ride the root): {}", path,
                                     joined(report.unmatched_joints)));
        if (!report.unnamed_morph_targets.empty())
            warning(out, fmt::format("{}: morph targets not named morphNN (the weight channel), left out: {}", path,
                                     joined(report.unnamed_morph_targets)));
        for (const std::string& material : report.untextured_materials)
            warning(out, fmt::format("{}: material {} has no texture: not drawn", path, material));
    }
    return out;
}

// `game_data` may be null. The models are then left out, with a warning only when the pack has
// some, so a pack without models is not told about missing data.
Findings findings(const zvk_packs::Pack& pack, const zvk_assets::vfs::Vfs* game_data) {
    Findings out = zvk_packs::check(pack);
    if (game_data) {
        // The returned list lives until the loop ends, so its findings can be moved out rather
        // than copied.
        for (zvk_packs::Finding& finding : model_findings(pack, *game_data))
            out.push_back(std::move(finding));
    } else if (!pack.model_paths().empty()) {
        warning(out, "the models are not checked: no game data (--data)");
    }
    check_fonts(pack, out);
    check_pngs(pack, out);
    check_tuning(pack, out);
    check_shaders(pack, out);
    check_looks(pack, out);
    check_hud(pack, out);
    check_stadiums(pack, out);
    check_movies(pack, out);
    return out;
}

// There are two ways to fail, and callers must test both: an error when the folder does not open,
// before anything is printed, and false when the pack opened but has an error among its findings.
zvk_core::Result<bool, std::string> check(const fs::path& folder, const zvk_assets::vfs::Vfs* game_data) {
    auto pack = zvk_packs::Pack::open(folder);
    if (!pack) return tl::make_unexpected(pack.error().text());
    const Findings found = findings(*pack, game_data);
    fmt::print("{} {} \"{}\": {}\n", pack->manifest.id, pack->manifest.version, pack->manifest.name,
               slot_counts(zvk_packs::slots(*pack)));
    bool ok = true;
    for (const zvk_packs::Finding& finding : found) {
        const bool is_error = finding.severity == Severity::Error;
        // Once false it stays false: two warnings still end in "ok", while one error anywhere
        // gives "not ok" with the later findings printed all the same.
        ok = ok && !is_error;
        fmt::print("  {}: {}\n", is_error ? "error" : "warning", finding.text);
    }
    fmt::print("{}\n", ok ? "ok" : "not ok");
    return ok;
}

}  // namespace zvk_game::packs
