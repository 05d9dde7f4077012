/*
 * Turns one frame's input record into the fields ImGui reads. `map_keys` must have run on the same
 * context first: it tells ImGui which slot of `KeysDown` belongs to which of its keys, and `feed`
 * fills the slots by the same `Key` numbers. Numbers that are not finite are replaced on the way.
 */
#include "gui/input.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

namespace gui {

bool Input::key_pressed(Key key) const {
    return std::find(keys_pressed.begin(), keys_pressed.end(), key) != keys_pressed.end();
}

bool Input::key_down(Key key) const { return std::find(keys_down.begin(), keys_down.end(), key) != keys_down.end(); }

void map_keys(ImGuiIO& io) {
    // The `Key` value is itself the slot in `KeysDown`. Both Enter keys share one slot, so ImGui
    // cannot tell them apart.
    const auto set = [&io](ImGuiKey imgui_key, Key key) { io.KeyMap[imgui_key] = static_cast<int>(key); };
    set(ImGuiKey_Tab, Key::Tab);
    set(ImGuiKey_LeftArrow, Key::Left);
    set(ImGuiKey_RightArrow, Key::Right);
    set(ImGuiKey_UpArrow, Key::Up);
    set(ImGuiKey_DownArrow, Key::Down);
    set(ImGuiKey_PageUp, Key::PageUp);
    set(ImGuiKey_PageDown, Key::PageDown);
    set(ImGuiKey_Home, Key::Home);
    set(ImGuiKey_End, Key::End);
    set(ImGuiKey_Insert, Key::Insert);
    set(ImGuiKey_Delete, Key::Delete);
    set(ImGuiKey_Backspace, Key::Backspace);
    set(ImGuiKey_Space, Key::Space);
    set(ImGuiKey_Enter, Key::Enter);
    set(ImGuiKey_Escape, Key::Escape);
    set(ImGuiKey_KeyPadEnter, Key::Enter);
    set(ImGuiKey_A, Key::A);
    set(ImGuiKey_C, Key::C);
    set(ImGuiKey_V, Key::V);
    set(ImGuiKey_X, Key::X);
    set(ImGuiKey_Y, Key::Y);
    set(ImGuiKey_Z, Key::Z);
}

namespace {

// ImGui stops on sizes that are not numbers; a script may give anything.
float finite_or(float value, float otherwise) { return std::isfinite(value) ? value : otherwise; }

}  // namespace

void feed(ImGuiIO& io, const Input& input, std::optional<double> previous_time) {
    io.DisplaySize = ImVec2(std::clamp(finite_or(input.screen_size.x, 1), 1.0f, 1e5f),
                            std::clamp(finite_or(input.screen_size.y, 1), 1.0f, 1e5f));
    // NaN fails the comparison and gives 1, infinity becomes 1 through `finite_or`, and 40 is cut
    // to 16.
    const float ppp = input.pixels_per_point > 0 ? std::min(finite_or(input.pixels_per_point, 1), 16.0f) : 1.0f;
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    // ImGui needs time to move forward; a script may repeat a time.
    const double delta = previous_time ? input.time - *previous_time : 1.0 / 60.0;
    // A repeated time gives 0 and is raised to 0.0001; a pause of 5 seconds counts as 1.
    io.DeltaTime = std::isfinite(delta) ? static_cast<float>(std::clamp(delta, 1e-4, 1.0)) : 1.0f / 60.0f;
    // ImGui takes `-FLT_MAX` to mean that there is no mouse.
    io.MousePos = input.pointer && std::isfinite(input.pointer->x) && std::isfinite(input.pointer->y)
                      ? ImVec2(input.pointer->x, input.pointer->y)
                      : ImVec2(-FLT_MAX, -FLT_MAX);
    for (std::size_t i = 0; i < button_count; ++i) io.MouseDown[i] = input.buttons[i];
    io.MouseWheel = finite_or(input.scroll.y, 0) / points_per_notch;
    // Positive x scrolls right here, but a positive `MouseWheelH` scrolls left in ImGui. 100
    // points make 2 notches.
    io.MouseWheelH = -finite_or(input.scroll.x, 0) / points_per_notch;
    for (bool& down : io.KeysDown) down = false;
    for (Key key : input.keys_down) io.KeysDown[static_cast<int>(key)] = true;
    // A key pressed and released within one frame is missing from `keys_down`; without this line
    // ImGui would not see it.
    for (Key key : input.keys_pressed) io.KeysDown[static_cast<int>(key)] = true;
    io.KeyCtrl = input.modifiers.ctrl;
    io.KeyShift = input.modifiers.shift;
    io.KeyAlt = input.modifiers.alt;
    io.KeySuper = false;
    if (!input.text.empty()) io.AddInputCharactersUTF8(input.text.c_str());
}

}  // namespace gui
