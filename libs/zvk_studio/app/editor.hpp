#pragma once
// The studio's application object: the state of all four modes, and the
// HUD mode's document (a HUD scene) with its saved and checkpointed copies,
// undo and redo, selection, value table, background and commands.
//
// The panels and the canvas edit `scene` in place every frame; `commit`
// turns finished edits into undo snapshots. No command fails loudly: each
// writes one line into `status`. The editor lives on the GUI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_hud/scene.hpp"
#include "zvk_hud/values.hpp"
#include "zvk_studio/app/background.hpp"
#include "zvk_studio/app/mode.hpp"
#include "zvk_studio/canvas/view.hpp"
#include "zvk_studio/looks/looks.hpp"
#include "zvk_studio/packs/pack_editor.hpp"
#include "zvk_studio/screens/screens.hpp"
#include "zvk_studio/textures/textures.hpp"

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::app {

// What the texture browser is picking a texture for: an image element's
// texture, a value's preview, or a new image (the default).
struct Pick {
    struct NewImage {};
    struct ForElement {
        zvk_hud::Path path;
    };
    struct ForValue {
        std::string name;
    };
    std::variant<NewImage, ForElement, ForValue> target;
};

// The hierarchy panel's state of one row.
struct HierarchyRow {
    bool open = true;
};

struct Logo {
    enum class State : std::uint8_t { NotLoaded, None, Loaded };
    State state = State::NotLoaded;
    gui::TextureHandle texture;
};

// What the frame tells the checkpoint about the user's hands.
struct Activity {
    bool pointer_held = false;  // a drag or a slider edit under way
    bool typing = false;        // a widget has keyboard focus
};

// Undo keeps at most this many snapshots.
inline constexpr std::size_t max_undo = 500;

// The free function of the frame: the other modes' status bars.
// `text` as one label in the status colour.
void status(gui::Context& context, std::string_view text);

class Editor {
public:
    // The pack workbench with no pack open and the texture lists over
    // `vfs`, then `open` of `name`. `vfs` outlives the editor.
    static Editor create(const zvk_assets::vfs::Vfs& vfs, std::optional<std::filesystem::path> scene_dir,
                         std::string name, screens::Screens screens, looks::Looks looks, Mode mode);

    Mode mode = Mode::Hud;
    screens::Screens screens;
    looks::Looks looks;
    packs::PackEditor packs;
    textures::Textures textures;
    std::optional<Background> background;
    std::string background_path;
    std::optional<Pick> pick;
    Logo logo;
    std::string name;
    zvk_hud::Scene scene;
    zvk_hud::Scene saved;
    zvk_hud::Scene committed;
    std::vector<zvk_hud::Scene> undo_list;  // oldest first
    std::vector<zvk_hud::Scene> redo_list;  // the next one last
    zvk_hud::Frame frame;
    std::string status;
    std::string title;
    std::optional<std::filesystem::path> scene_dir;
    std::optional<zvk_hud::Path> selection;
    canvas::View view;
    std::optional<std::string> naming;
    bool naming_new = false;
    // The name that the dialog warned would replace a saved scene; a second
    // OK with the same name goes ahead. `naming_note` is that warning.
    std::optional<std::string> naming_replace;
    std::string naming_note;
    zvk_hud::Values values;
    std::map<std::string, double> sweeps;  // value name -> start time in seconds
    std::map<zvk_hud::Path, HierarchyRow> hierarchy_rows;
    std::string browser_filter;
    std::array<std::uint32_t, 2> screen{1920, 1080};
    float snap = 0;
    bool show_boxes = true;
    bool show_anchors = true;
    bool show_safe_areas = false;
    bool record_keys = false;
    bool edit_definitions = false;
    bool closing = false;
    bool may_close = false;
    bool help_open = false;
    // With ZVK_STUDIO_LOG set at start-up: each new title ("title: {}"),
    // HUD status line ("status: {}") and opened menu ("menu: {}"), and the
    // close dialog ("dialog: close"), as a line on standard error once the
    // frame that shows it is on the screen, for whoever drives the window.
    bool log_progress = false;

    // The per-frame entry (through `EditorApp`): `draw`.
    void ui(gui::Context& context);
    // One frame of the current mode.
    void draw(gui::Context& context);
    // The header of every mode, the HUD toolbar row and the Help window's
    // content.
    void header(gui::Context& context);
    void toolbar(gui::Context& context);
    void help_window(gui::Context& context);
    // The menu bar of the screens and HUD modes.
    void menus(gui::Context& context);
    // The modes' keys, each read in one poll and run in order.
    void shortcuts(gui::Context& context);
    void screen_shortcuts(gui::Context& context);
    void look_shortcuts(gui::Context& context);

    // The scene file that did not read or parse when the editor was made:
    // until the next `load` or Save as, Save would put an empty scene over it.
    std::optional<std::string> unopened;

    void open(const std::string& scene_name);
    void load(std::string scene_name, zvk_hud::Scene scene);
    void save();
    void undo();
    void redo();
    // The per-frame checkpoint, after all panels and dialogs.
    void commit(const gui::Context& context);
    void commit(const Activity& activity);

    void add(zvk_hud::Element element);
    // The Delete command: the selected element and its children go.
    void remove();
    void indent();
    void outdent();
    void reorder(int delta);
    void duplicate(bool mirrored);
    // The arrow keys: moves the selected element's box by (dx, dy) units.
    void nudge(float dx, float dy);

    std::vector<std::string> scenes() const;
    std::string dir_label() const;

    void load_background(gui::Context& context, const std::filesystem::path& path);
    // Scene files open, anything else is tried as a background picture.
    void drop(gui::Context& context, const std::vector<std::filesystem::path>& paths);
    // Parameter defaults, team colours and sweeps at the GUI's input time;
    // a sweep asks for the next frame.
    void derive_values(gui::Context& context);
    // The same at `time` seconds; true when a sweep wants another frame.
    bool derive_values(double time);

    bool dirty() const;

    // The close dialog, every frame in every mode after the mode's content;
    // the scene-name dialog, every HUD frame while `naming` is set.
    void close_dialog(gui::Context& context);
    void name_dialog(gui::Context& context);

    // The close dialog's dirty documents, in its order: their entries.
    std::vector<std::string> dirty_documents() const;
    // The close dialog's "Save": every dirty document saved, then true when
    // none is dirty any more (the window may close).
    bool save_for_close();

    // The name dialog's rule: not blank, and no ".", "/" or backslash.
    static bool valid_name(std::string_view text);
    // The name dialog's OK with `text`: false when it only warned that a
    // saved scene would be replaced (the dialog stays), true when done.
    bool name_ok(std::string_view text);
    // Save as: the document takes `new_name`, then `save`.
    void save_as(std::string new_name);

private:
    void hud_status_bar(gui::Context& context);
    void help(gui::Context& context);
    // Sends the mode's title when it differs from `title`.
    void keep_title(gui::Context& context);
    // Told at the start of the next frame, once this one is on the screen.
    void log_line(std::string line);

    const zvk_assets::vfs::Vfs* vfs_ = nullptr;
    std::vector<std::string> pending_log_;
    std::string logged_status_;
    std::string open_menu_;  // the menu open in the last frame, for the log
    int menu_frames_ = 0;    // how many frames in a row it has been open
    int close_frames_ = 0;   // the same for the close dialog
};

// The editor as the window shell's application.
class EditorApp final : public gui::App {
public:
    explicit EditorApp(Editor made) : editor(std::move(made)) {}
    void frame(gui::Context& context) override { editor.ui(context); }

    Editor editor;
};

}  // namespace zvk_studio::app
