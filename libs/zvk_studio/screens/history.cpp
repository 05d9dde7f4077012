// Undo by whole snapshots, one per finished gesture, the dirty test, and
// the mode's operations on the selected object.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

namespace {

// Halves away from zero, as the layouts' decimals are kept.
float rounded(float value, float scale) { return std::round(value * scale) / scale; }

}  // namespace

// The table is tidied before it is compared, so entries that tidying drops do not count as unsaved
// work.
bool Tables::dirty() const { return !same(screens::tidied(current), saved) || !same(crops, stored_crops); }

// Waits while a button is held or a widget has the focus, so a whole drag or a typed text becomes
// one undo step.
void Session::commit(const gui::Context& context) {
    if (context.any_button_down() || context.widget_has_focus()) return;
    commit_now();
}

// `base` is the table as of the last step. It goes onto the undo stack and `current` takes its
// place; a new edit ends the redo chain. Beyond `kUndoSteps` the oldest step is dropped.
void Session::commit_now() {
    if (same(current, base)) return;
    undo.push_back(std::exchange(base, current));
    redo.clear();
    if (undo.size() > kUndoSteps) undo.erase(undo.begin());
}

void Session::undo_step() {
    // An edit not yet committed is recorded first, so that redo brings it back.
    if (!same(current, base)) undo.push_back(base);
    if (undo.empty()) return;
    // With A committed and B not, A was pushed above; B now goes to redo and A becomes current.
    redo.push_back(std::exchange(current, std::move(undo.back())));
    undo.pop_back();
    // Keeps the next commit from recording the undo itself as an edit.
    base = current;
    apply();
}

void Session::redo_step() {
    if (redo.empty()) return;
    undo.push_back(std::exchange(current, std::move(redo.back())));
    redo.pop_back();
    base = current;
    apply();
}

bool Session::dirty() const { return !same(tidied(), saved) || !same(crops, layouts.crops); }

// Moves the tables out, so the session should not be used for editing afterwards. The stored crops
// are copied, as `Tables::dirty` needs them once the session is gone.
Tables Session::take_tables() {
    return Tables{std::move(current), std::move(saved), std::move(base), std::move(undo),
                  std::move(redo),    std::move(crops), layouts.crops};
}

// `stored_crops` is not taken over, because a session compares its crops with its own
// `layouts.crops`.
void Session::put_tables(Tables tables) {
    current = std::move(tables.current);
    saved = std::move(tables.saved);
    base = std::move(tables.base);
    undo = std::move(tables.undo);
    redo = std::move(tables.redo);
    crops = std::move(tables.crops);
}

void Screens::undo() {
    if (session) session->undo_step();
}

void Screens::redo() {
    if (session) session->redo_step();
}

bool Screens::dirty() const {
    // Without a session, the tables carried over from one still count as unsaved work.
    if (session) return session->dirty();
    return carried && carried->dirty();
}

void Screens::nudge(std::array<float, 2> delta) {
    if (!session || !session->selection) return;
    const auto [layer, id] = *session->selection;
    const auto old = session->change(layer, id).offset;
    // Kept to hundredths: 12 moved by 0.126 becomes 12.13, so repeated nudges do not pile up stray
    // decimals.
    const std::pair<float, float> moved{rounded(old.first + delta[0], 100), rounded(old.second + delta[1], 100)};
    // Checked before `object_mut`, so a rejected move leaves no empty entry.
    if (!std::isfinite(moved.first) || !std::isfinite(moved.second)) return;
    session->object_mut(layer, id).offset = moved;
    session->apply();
}

void Screens::rescale(float factor) {
    if (!session || !session->selection) return;
    const auto [layer, id] = *session->selection;
    const float s = factor * session->change(layer, id).scale;
    // `clamp` would let NaN through, so it is refused first; infinity ends at 20.
    if (std::isnan(s)) return;
    session->object_mut(layer, id).scale = rounded(std::clamp(s, 0.05f, 20.0f), 1000);
    session->apply();
}

}  // namespace zvk_studio::screens
