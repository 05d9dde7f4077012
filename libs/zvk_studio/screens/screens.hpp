#pragma once
// The screen mode's state: one live front-end run under edit (`Session`)
// with the pack's screen layouts laid over it, and the mode's record for
// the studio's life (`Screens`). Edits change the layout tables in memory
// and are applied to the running front end at once; undo and redo keep
// whole tables. Everything here runs on the GUI thread; the session, its
// host and the disc are not shared with other threads.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_frontend/crops/file.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/layouts/records.hpp"
#include "zvk_frontend/layouts/store.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_studio/exact/exact.hpp"
#include "zvk_studio/screens/canvas/drag.hpp"
#include "zvk_studio/screens/canvas/paint.hpp"
#include "zvk_studio/screens/snapshot.hpp"
#include "zvk_vrell/draw/fit.hpp"
#include "zvk_vrell/draw/list.hpp"

namespace gui {
class Context;
}
namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::screens {

// (layer hash, object id) -> the adjustment the host applies.
using AdjustTable = std::map<zvk_vrell::frontend::ObjectKey, zvk_vrell::draw::Adjust>;
// (layer hash, object id).
using Selection = std::pair<std::uint32_t, std::uint32_t>;

inline constexpr double kTick = 1.0 / 24.0;
inline constexpr double kMaxCarry = 1.0 / 6.0;
inline constexpr std::size_t kUndoSteps = 500;

// The edits a session holds, carried from one run to the next.
struct Tables {
    Snapshot current, saved, base;
    std::vector<Snapshot> undo, redo;  // most recent last
    zvk_frontend::crops::CropMap crops;
    // The crops on disk (merged) when these were set aside: what `crops`
    // counts as unsaved against while no session runs.
    zvk_frontend::crops::CropMap stored_crops;

    bool dirty() const;
};

struct Session {
    zvk_frontend::session::Flow flow;
    zvk_vrell::draw::DrawList drawn;
    std::optional<std::size_t> press;  // a pad word held for exactly one tick
    zvk_frontend::layouts::Layouts layouts;
    std::shared_ptr<zvk_frontend::disc::Disc> disc;
    AdjustTable applied;  // the host's adjustments when `drawn` was drawn
    Snapshot current, saved, base;
    std::vector<Snapshot> undo, redo;  // most recent last
    zvk_frontend::crops::CropMap crops;
    std::unordered_map<std::uint32_t, std::string> object_names;
    std::unordered_map<std::uint32_t, std::string> layer_names;
    std::map<std::size_t, std::string> pictures;  // host row -> texture name last painted
    // What the canvas last painted: host row and box (min x, min y, max x, max y).
    std::vector<std::pair<std::size_t, std::array<float, 4>>> picks;
    std::optional<Selection> selection;
    zvk_vrell::draw::Fit fit;
    bool playing = true;
    double carry = 0;  // seconds not yet stepped
    std::optional<std::chrono::steady_clock::time_point> last_frame;
    std::uint64_t frames = 0;
    std::size_t events_seen = 0;

    // Lays `current` and `crops` over the running front end.
    void apply();
    // The object's layout in `current`, made (with its note) when missing.
    zvk_frontend::layouts::ObjectLayout& object_mut(std::uint32_t layer, std::uint32_t id);
    // A copy of the object's layout, or an empty one.
    zvk_frontend::layouts::ObjectLayout change(std::uint32_t layer, std::uint32_t id) const;
    std::string label(std::size_t row) const;
    std::string layer_name(std::uint32_t layer) const;
    void set_image(std::uint32_t layer, std::uint32_t id, std::optional<std::string> image);
    void remove_add(std::uint32_t layer, std::uint32_t id);
    void rename_crop(const std::string& old_name, const std::string& new_name);
    std::size_t crop_users(const std::string& name) const;
    Snapshot tidied() const;
    // The save folder as text, or "Not saved": what save errors start with.
    std::string place() const;
    // How far the row and its parents moved between `applied` and `table`;
    // none when the row has been hidden since it was drawn.
    std::optional<zvk_vrell::draw::F2> shift(const AdjustTable& table, std::size_t row) const;
    // The last frame's draw list with the edits of `table` shown, and the
    // rows' edit transforms that are not the identity.
    std::pair<zvk_vrell::draw::DrawList, std::vector<std::pair<std::size_t, zvk_vrell::draw::Xf>>> adjusted(
        const AdjustTable& table, zvk_vrell::draw::F2 margin) const;

    // One undo step for a finished gesture; nothing while a pointer button
    // is held or a widget has the keyboard focus.
    void commit(const gui::Context& context);
    // The same without asking the GUI: the gesture is over.
    void commit_now();
    void undo_step();
    void redo_step();
    bool dirty() const;

    // One front-end frame.
    void tick(std::uint32_t width, std::uint32_t height);
    // The fixed step for one GUI frame at `now`: true when a repaint is due.
    bool step(std::chrono::steady_clock::time_point now, std::uint32_t width, std::uint32_t height);
    // The status text after saving.
    std::string save();

    // The tables a restart carries over.
    Tables take_tables();
    void put_tables(Tables tables);
};

struct Screens {
    std::optional<Session> session;  // none before the first good restart and after a failed one
    std::optional<exact::Exact> exact;  // only when the shell draws with a GPU
    std::vector<std::filesystem::path> exes;   // the old executable's candidates
    std::vector<std::filesystem::path> lower;  // the screens folders under the save target's
    std::string start = "StartScreen";
    std::vector<std::string> nodes;  // the node picker's list
    std::string status;
    std::optional<std::filesystem::path> pack;  // the save target
    const zvk_assets::vfs::Vfs* data = nullptr;  // lent for the studio's life
    std::shared_ptr<zvk_frontend::disc::Disc> disc;  // made by the first good restart
    std::array<std::uint32_t, 2> size{1280, 720};
    bool stretched = false;
    bool exact_on = true;
    // The canvas's view: points per preview pixel (none: fit the panel)
    // and the preview's offset from the panel's centre.
    std::optional<float> zoom;
    std::array<float, 2> pan{0, 0};
    std::optional<Drag> drag;
    Paint paint;
    // The unsaved work of a session whose restart failed, until a restart
    // succeeds and takes it over.
    std::optional<Tables> carried;

    // (`new`.) Loads nothing: `restart` makes the first run.
    static Screens create(const zvk_assets::vfs::Vfs& data, std::vector<std::filesystem::path> exes,
                          std::optional<std::filesystem::path> pack, std::optional<std::string> start);

    void restart();
    void undo();
    void redo();
    // Unsaved layout or crop changes, of the session or of carried work.
    bool dirty() const;
    void nudge(std::array<float, 2> delta);
    void rescale(float factor);
};

// The screen editor's frame in the area the studio's panels left; the
// stand-in draws nothing.
inline void ui(Screens&, gui::Context&) {}

}  // namespace zvk_studio::screens
