#pragma once
// The screen editor's state as the HUD editor and the close dialog see it.
// A stand-in until the screen editor itself is built: dirty only when a
// caller marks its session so, and saving only clears that mark.

#include <array>
#include <optional>
#include <string>

namespace zvk_studio::screens {

struct Session {
    bool changed = false;  // layout edits not yet saved
    // The screen editor's status line for the save; the stand-in writes nothing.
    std::string save() { return {}; }
};

struct Screens {
    std::optional<Session> session;  // none before the screens mode first starts one
    std::string status;

    // False while no session runs.
    bool dirty() const { return session && session->changed; }
    void undo() {}
    void redo() {}
    void nudge(std::array<float, 2>) {}
    float rescale(float) { return 1; }
};

}  // namespace zvk_studio::screens
