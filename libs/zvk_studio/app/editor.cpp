// The HUD document: opening, loading, saving, the scene list, undo and
// redo, and the checkpoint that makes undo snapshots.

#include "zvk_studio/app/editor.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/app/read_scene.hpp"
#include "zvk_studio/app/same.hpp"

namespace zvk_studio::app {

namespace fs = std::filesystem;

namespace {

// Stands in for the folder's path in dir_label(), so it has to read well after "Not saved: " and
// "Save writes it to ".
constexpr std::string_view no_folder = "no pack: turn one on, or make one, in the Packs mode";

// Clears a selection that names no element.
void keep_selection_valid(Editor& editor) {
    // Undo and redo replace the whole scene, and a path into the old tree may lead nowhere in the
    // new one.
    if (editor.selection && !editor.scene.get(*editor.selection))
        editor.selection.reset();
}

// `open`'s work; the source description of a file that did not read or
// parse, for the editor made with it.
std::optional<std::string> open_scene(Editor& editor, const std::string& name) {
    // The first source that has the name wins: the scene folder, then the pack stack, then the
    // built-in scenes. If none has it, an empty scene is loaded under that name.
    const std::string file = name + ".ron";
    std::optional<fs::path> path;
    if (editor.scene_dir) {
        std::error_code ec;
        fs::path in_dir = *editor.scene_dir / file;
        // With the error code a missing or unreadable folder counts as having no such file, and
        // the search goes on instead of throwing.
        if (fs::is_regular_file(in_dir, ec))
            path = std::move(in_dir);
    }
    if (!path)
        path = zvk_packs::current().hud(file);

    std::string source;
    tl::expected<zvk_hud::Scene, std::string> scene;
    if (path) {
        source = path->string();
        scene = read_scene(*path);
    } else if (auto built = zvk_hud::built_in(name)) {
        source = fmt::format("the stock {}", name);
        scene = zvk_hud::Scene::from_ron(*built).map_error(
            [&](const std::string& why) { return fmt::format("{}: {}", source, why); });
    } else {
        editor.load(name, zvk_hud::Scene{});
        editor.status = fmt::format("New scene (Save writes it to {})", editor.dir_label());
        return std::nullopt;
    }
    // Nothing is loaded on a failure: the editor keeps the name and scene it had, and the caller
    // gets the source back.
    if (!scene) {
        editor.status = scene.error();
        return source;
    }
    editor.load(name, std::move(*scene));
    editor.status = fmt::format("Opened {} (Save writes it to {})", source, editor.dir_label());
    return std::nullopt;
}

}  // namespace

Editor Editor::create(const zvk_assets::vfs::Vfs& vfs, std::optional<fs::path> scene_dir, std::string name,
                      screens::Screens screens, looks::Looks looks, Mode mode) {
    // The folder and the name are set before open_scene, which searches the one and leaves the
    // other alone on failure. The Vfs is kept by pointer and must outlive the editor.
    Editor editor;
    editor.vfs_ = &vfs;
    editor.mode = mode;
    editor.screens = std::move(screens);
    editor.looks = std::move(looks);
    editor.packs = packs::PackEditor::create(vfs);
    editor.textures = textures::Textures::create(vfs);
    editor.scene_dir = std::move(scene_dir);
    editor.name = name;
    // Assigned after any load, which clears it. When set, it makes save() refuse, so a file that
    // could not be read is not replaced by the blank scene.
    editor.unopened = open_scene(editor, name);
    return editor;
}

// The result can be dropped, because after a failure the previous document is still open under its
// own name.
void Editor::open(const std::string& scene_name) { open_scene(*this, scene_name); }

void Editor::load(std::string scene_name, zvk_hud::Scene loaded) {
    name = std::move(scene_name);
    // The values and both copies are taken before `loaded` is moved from. With `saved` and
    // `committed` equal to the scene, the new document is neither dirty nor due a checkpoint.
    values = zvk_hud::Values::defaults(loaded);
    saved = loaded;
    committed = loaded;
    scene = std::move(loaded);
    undo_list.clear();
    redo_list.clear();
    selection.reset();
    sweeps.clear();
    hierarchy_rows.clear();
    unopened.reset();
}

// A failure sets the status and returns before `saved` is touched, so the document stays dirty.
void Editor::save() {
    if (!scene_dir) {
        status = fmt::format("Not saved: {}", dir_label());
        return;
    }
    // A separator would make the path point outside the scene folder or into a subfolder that
    // scenes() does not list.
    if (name.find_first_of("/\\") != std::string::npos) {
        status = fmt::format("Not saved: {} is not a scene name (no / or \\)", name);
        return;
    }
    if (unopened) {
        status = fmt::format("Not saved: {} did not open; mend it, or use Save as", *unopened);
        return;
    }
    const fs::path path = *scene_dir / (name + ".ron");
    // The text is made first, so a scene that cannot be written out leaves the disk as it was.
    auto text = scene.to_ron();
    if (!text) {
        status = fmt::format("{}: {}", path.string(), text.error());
        return;
    }
    std::error_code ec;
    fs::create_directories(*scene_dir, ec);
    if (ec) {
        status = fmt::format("{}: {}", path.string(), zvk_core::io_error_from_errno(ec.value()).text());
        return;
    }
    // The text goes through match.ron.part for match.ron, a name that scenes() does not list
    // because it does not end in .ron.
    auto written = zvk_core::write_atomic(path, zvk_core::with_extension(path, ".ron.part"), zvk_core::as_bytes(*text));
    if (!written) {
        status = fmt::format("{}: {}", path.string(), written.error().text());
        return;
    }
    saved = scene;
    status = fmt::format("Saved {}", path.string());
}

void Editor::save_as(std::string new_name) {
    name = std::move(new_name);
    // save() would otherwise refuse on behalf of the file that did not open, which no longer
    // matters under a new name.
    unopened.reset();
    save();
}

void Editor::undo() {
    // An edit that commit() has not recorded yet gets its snapshot here. With X committed and Y on
    // screen, X is pushed and taken straight back, and Y goes to the redo list.
    if (!same(scene, committed))
        undo_list.push_back(committed);
    if (undo_list.empty()) {
        keep_selection_valid(*this);
        return;
    }
    redo_list.push_back(std::exchange(scene, std::move(undo_list.back())));
    undo_list.pop_back();
    // Without this the next commit() would take the undo for a new edit and clear the redo list.
    committed = scene;
    keep_selection_valid(*this);
}

void Editor::redo() {
    if (redo_list.empty()) {
        keep_selection_valid(*this);
        return;
    }
    undo_list.push_back(std::exchange(scene, std::move(redo_list.back())));
    redo_list.pop_back();
    committed = scene;
    keep_selection_valid(*this);
}

void Editor::commit(const gui::Context& context) {
    commit(Activity{context.any_button_down(), context.widget_has_focus()});
}

// Meant to run every frame. While a button is held or a widget has focus, `committed` stays at the
// state before the edit, so a whole drag or typed word becomes one undo step.
void Editor::commit(const Activity& activity) {
    if (activity.pointer_held || activity.typing)
        return;
    if (same(scene, committed))
        return;
    // The state before the edit goes on the undo list and the current scene becomes the new
    // reference.
    undo_list.push_back(std::exchange(committed, scene));
    redo_list.clear();
    if (undo_list.size() > max_undo)
        undo_list.erase(undo_list.begin());
}

// Compares contents, so undoing back to the saved state makes the document clean again.
bool Editor::dirty() const { return !same(scene, saved); }

std::string Editor::dir_label() const { return scene_dir ? scene_dir->string() : std::string(no_folder); }

std::vector<std::string> Editor::scenes() const {
    std::vector<std::string> names;
    if (scene_dir) {
        std::error_code ec;
        // A folder that cannot be listed sets the error code, and the list then holds just the
        // stock names.
        fs::directory_iterator it(*scene_dir, ec);
        // The listing is bounded by the folder; a failing step ends it.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string file = it->path().filename().string();
            // A file name that is not valid UTF-8 would be changed by the conversion, so it is
            // left out.
            if (zvk_core::utf8_lossy(zvk_core::as_bytes(file)) != file)
                continue;
            if (file.size() >= 4 && file.ends_with(".ron"))
                names.push_back(file.substr(0, file.size() - 4));
        }
    }
    names.emplace_back("challenge");
    names.emplace_back("match");
    // unique removes neighbours only, hence the sort; a match.ron in the folder and the stock
    // match become one entry.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace zvk_studio::app
