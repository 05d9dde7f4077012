// The look editor's right-hand panel: the stadium, where its look is saved
// and every editable field of the look as a row with a Reset.

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/layout.hpp"
#include "gui/numbers.hpp"
#include "gui/widgets.hpp"
#include "zvk_game/stadium/looks.hpp"
#include "zvk_studio/looks/hover.hpp"
#include "zvk_studio/looks/looks.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::looks {
namespace {

// Also sets the indent of a wheel's channel line, so a change here moves both.
constexpr float label_width = 110;
constexpr float label_height = 18;
constexpr float slider_width = 150;
constexpr float channel_width = 40;
constexpr const char* reset_hover = "Back to the default";

// The row's label in a fixed box, with the row's hover text.
void row_label(gui::Context& context, const char* text, const char* hover) {
    gui::before_item(context, label_width);
    // The position is read before the Dummy moves the cursor on. The Dummy then takes the full
    // label width however short the text is, so the controls of all rows start at the same x.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(label_width, label_height));
    // Centres the text in the box's height: a font 14 high in the 18 high box starts 2 below the
    // top. The draw list neither wraps nor clips to the box, so a longer label would run into the
    // control beside it.
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, at.y + (label_height - ImGui::GetFontSize()) / 2),
                                        ImGui::GetColorU32(ImGuiCol_Text), text);
    // Text put straight on the draw list is no item of its own, so the label is logged by hand
    // with the box's rectangle.
    if (context.recorder())
        context.recorder()->items.push_back(
            {gui::ItemKind::Label, {}, text, {{at.x, at.y}, {at.x + label_width, at.y + label_height}}});
    detail::hover_text(context, hover);
}

// ImGui shows only what stands before "##" but makes the button's identity from the whole string.
// That keeps the many Reset buttons apart, and callers must therefore pass an id used by no other
// row.
bool reset(gui::Context& context, const char* id, bool enabled) {
    return gui::small_button(context, fmt::format("Reset##{}", id), {.enabled = enabled, .hover_text = reset_hover})
        .clicked;
}

// A drag value of one float channel; NaN never comes out of the widget.
void channel(gui::Context& context, const std::string& id, float& value, double speed, double min, double max) {
    // The widget edits a double copy, and the float is written only when the widget reports a
    // change.
    double v = value;
    ImGui::SetNextItemWidth(channel_width);
    if (gui::drag_value(context, id.c_str(), v, {speed, min, max, 3})) value = static_cast<float>(v);
}

// What a wheel's slider shows: {0.9, 1.0, 1.1} gives 1.0.
float mean(const Colour& c) { return (c[0] + c[1] + c[2]) / 3.0f; }

// A collapsible section, its header logged like a toggle so that it can
// be found by its title.
void section(gui::Context& context, const char* title, bool open_at_first, const std::function<void()>& body) {
    // After "###" ImGui takes the identity from that last part alone, so the open state hangs on
    // "looks " and the title, and two sections must not share a title.
    const std::string label = fmt::format("{}###looks {}", title, title);
    // The flag counts only until ImGui has a state for this header; from then on the user's own
    // opening and closing holds.
    const bool open = ImGui::CollapsingHeader(label.c_str(), open_at_first ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    if (context.recorder()) {
        // These calls give the rectangle of the last item, so they must come before the body adds
        // items of its own.
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        context.recorder()->items.push_back({gui::ItemKind::Toggle, label, title, {{a.x, a.y}, {b.x, b.y}}, true, open});
    }
    // Not indented: a colour row fills the panel's default width.
    if (open) body();
}

}  // namespace

// One slider row, edited in place. The id names the slider as "##id" and the button as
// "Reset##id", and the tests find both by these names.
void num(gui::Context& context, const char* label, const char* hover, const char* id, float& value, float def,
         float min, float max) {
    gui::horizontal(context, [&] {
        row_label(context, label, hover);
        // The slider works on a double copy, which goes back into the float only on a reported
        // change.
        double v = value;
        ImGui::SetNextItemWidth(slider_width);
        if (gui::slider(context, fmt::format("##{}", id).c_str(), v, {min, max, std::nullopt, 4}))
            value = static_cast<float>(v);
        detail::hover_text(context, hover);
        // Tested after the slider, so the button follows a drag within the same frame. The exact
        // comparison of floats is fine here because a reset assigns the default itself, which then
        // compares equal.
        if (reset(context, id, value != def)) value = def;
    });
}

// One colour row with three ways to edit the same value: the picker, a drag for each channel and
// Reset. They run in that order in a frame, so the drags already show what the picker has just
// set.
void colour(gui::Context& context, const char* label, const char* hover, const char* id, Colour& value,
            const Colour& def) {
    gui::horizontal(context, [&] {
        row_label(context, label, hover);
        gui::before_item(context, ImGui::GetFrameHeight());
        // The picker writes into a copy, so a value that is not finite can be dropped as a whole
        // and the old colour stays.
        Colour edited = value;
        const std::string picker = fmt::format("##{} colour", id);
        // Without inputs only the swatch is left in the row; the picker opens from it. The HDR
        // flag lifts the usual limit of 1, hence the clamp further down: 5.5 is stored as 4 and -1
        // as 0.
        const bool picked = ImGui::ColorEdit3(picker.c_str(), edited.data(),
                                              ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                                  ImGuiColorEditFlags_Float | ImGuiColorEditFlags_HDR);
        if (context.recorder()) {
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            context.recorder()->items.push_back({gui::ItemKind::ColourButton, picker, {}, {{a.x, a.y}, {b.x, b.y}}});
        }
        detail::hover_text(context, hover);
        // The picker's own fields take "nan" too.
        if (picked && std::all_of(edited.begin(), edited.end(), [](float c) { return std::isfinite(c); }))
            for (std::size_t i = 0; i < 3; ++i) value[i] = std::clamp(edited[i], 0.0f, 4.0f);
        // The ids come out as "##tint r", "##tint g" and "##tint b". The range is the same 0 to 4
        // that the picker's result is clamped to.
        for (std::size_t i = 0; i < 3; ++i)
            channel(context, fmt::format("##{} {}", id, "rgb"[i]), value[i], 0.005, 0, 4);
        if (reset(context, id, value != def)) value = def;
    });
}

// A slider for all three channels with a drag for each on the line below. The slider shows their
// mean and adds its own movement to every channel: {0.9, 1.0, 1.1} has the mean 1.0, and moving it
// to 1.1 gives {1.0, 1.1, 1.2}.
void wheel(gui::Context& context, const char* label, const char* hover, const char* id, Colour& value, float min,
           float max, float neutral) {
    gui::horizontal(context, [&] {
        row_label(context, label, hover);
        // Kept as it was before the slider ran, since the amount added to each channel is the new
        // slider value less this one.
        const float m = mean(value);
        double v = m;
        ImGui::SetNextItemWidth(slider_width);
        // The channels move together and keep their differences.
        if (gui::slider(context, fmt::format("##{}", id).c_str(), v, {min, max, std::nullopt, 3}))
            for (float& c : value) c += static_cast<float>(v) - m;
        detail::hover_text(context, "All three channels");
        // Reset compares the channels and not their mean: {0.9, 1.0, 1.1} sits at gamma's neutral
        // mean of 1 and can still be reset.
        const Colour all{neutral, neutral, neutral};
        if (reset(context, id, value != all)) value = all;
    });
    // A line of its own, pushed in past the label column so that the channels stand under the
    // slider.
    gui::indent(context, label_width + 4, [&] {
        gui::horizontal(context, [&] {
            for (std::size_t i = 0; i < 3; ++i) {
                gui::label(context, std::string(1, "RGB"[i]));
                channel(context, fmt::format("##{} {}", id, "rgb"[i]), value[i], 0.002, min, max);
            }
        });
    });
}

// Draws the whole panel for one frame and edits the look in place. It records no undo steps
// itself.
void settings(Looks& looks, gui::Context& context) {
    // ImGui wants EndChild after every BeginChild whatever this returns, so the result is not
    // looked at and nothing may return early in between.
    ImGui::BeginChild("looks settings column");
    // Drawn before the rows, so the star for an edit made in this frame appears in the next one.
    zvk_style::heading(context, looks.stadium + (looks.dirty() ? " *" : ""), 20);
    // Asked again every frame, so the line follows a change of the save folder while the editor is
    // open. No path means there is nowhere to save.
    const auto file = zvk_game::looks::path(looks.stadium);
    gui::label(context, file ? file->string() : "No pack is on to save into: turn one on, or make one, in the Packs mode");
    Settings& s = looks.settings;
    // A fresh Settings supplies the defaults for the number and colour rows, so a default changed
    // there needs no change here.
    const Settings d;
    // Sections do not open an id scope of their own, so row ids must be unique over the whole
    // panel. Labels may repeat: "Tint" is "tint" here and "sun_tint" under Sun.
    section(context, "Grade", true, [&] {
        num(context, "Exposure", "The picture's brightness before tone mapping", "exposure", s.exposure, d.exposure, 0, 4);
        num(context, "Temperature", "Warmer above 0, cooler below", "temperature", s.temperature, d.temperature, -1, 1);
        colour(context, "Tint", "A colour filter over the whole picture (white: none)", "tint", s.tint, d.tint);
        num(context, "Saturation", "0 grey, 1 as it is", "saturation", s.saturation, d.saturation, 0, 2);
        num(context, "Contrast", "About mid grey; 1 as it is", "contrast", s.contrast, d.contrast, 0.5f, 2);
        // Wheels take their neutral value as a number and not from the defaults: 0 for lift, 1 for
        // gamma and gain.
        wheel(context, "Lift", "Raises (or lowers) the shadows", "lift", s.lift, -0.2f, 0.2f, 0);
        wheel(context, "Gamma", "Bends the middle tones: above 1 brighter", "gamma", s.gamma, 0.5f, 2, 1);
        wheel(context, "Gain", "Scales the highlights", "gain", s.gain, 0.5f, 1.5f, 1);
        num(context, "Vignette", "How much the corners darken", "vignette", s.vignette, d.vignette, 0, 1);
    });
    section(context, "Sun", true, [&] {
        num(context, "Strength", "Times the stadium's own sun (lights.cli)", "sun", s.sun, d.sun, 0, 4);
        colour(context, "Tint", "Times the sun's colour", "sun_tint", s.sun_tint, d.sun_tint);
        num(context, "Turn", "Degrees round the sky from the stadium's sun", "sun_turn", s.sun_turn, d.sun_turn, -180, 180);
        num(context, "Raise", "Degrees up from the stadium's sun", "sun_raise", s.sun_raise, d.sun_raise, -60, 60);
        num(context, "Shadow strength", "1: no sunlight in the shade", "shadow_strength", s.shadow_strength,
            d.shadow_strength, 0, 1);
        num(context, "Shadow reach", "How far from the eye shadows are drawn", "shadow_distance", s.shadow_distance,
            d.shadow_distance, 50, 1000);
    });
    section(context, "Baked light", true, [&] {
        num(context, "Baked", "The stadium's vertex colours (the original's baked light)", "baked", s.baked, d.baked, 0, 2);
        num(context, "Sun on stadium", "The sun's light on the stadium", "baked_sun", s.baked_sun, d.baked_sun, 0, 2);
        num(context, "Lightmaps", "1 the original's lightmaps, 0 none", "lightmaps", s.lightmaps, d.lightmaps, 0, 1);
        num(context, "Sky", "The sky's brightness", "sky_gain", s.sky_gain, d.sky_gain, 0, 3);
    });
    // Starts closed. The rows of a closed section are not run at all, so a test has to open it
    // before it can find them in the recorder.
    section(context, "Characters", false, [&] {
        num(context, "Probes", "The light probes' light (0: the ambient below instead)", "probes", s.probes, d.probes, 0, 3);
        colour(context, "Ambient above", "Without probes: the light from above", "sky", s.sky, d.sky);
        colour(context, "Ambient below", "Without probes: the light from below", "ground", s.ground, d.ground);
        num(context, "Fill", "The stadium's fill light (lights.cli)", "fill", s.fill, d.fill, 0, 2);
    });
    section(context, "Fog", true, [&] {
        num(context, "Density", "At the base height, per unit", "fog_density", s.fog_density, d.fog_density, 0, 0.01f);
        num(context, "Falloff", "How fast it thins upwards", "fog_falloff", s.fog_falloff, d.fog_falloff, 0, 0.1f);
        num(context, "Base height", "Where it is thickest", "fog_base", s.fog_base, d.fog_base, -50, 100);
        num(context, "Most", "The most fog in the way", "fog_max", s.fog_max, d.fog_max, 0, 1);
        num(context, "Start", "How far from the eye it starts", "fog_start", s.fog_start, d.fog_start, 0, 300);
        colour(context, "Colour", "Its own colour", "fog_colour", s.fog_colour, d.fog_colour);
        num(context, "From the sky", "How much of its colour is the sky's", "fog_sky", s.fog_sky, d.fog_sky, 0, 1);
    });
    section(context, "Ambient occlusion", false, [&] {
        num(context, "Strength", "0 off", "ao_strength", s.ao_strength, d.ao_strength, 0, 2);
        num(context, "Radius", "Its reach in world units", "ao_radius", s.ao_radius, d.ao_radius, 0.1f, 10);
    });
    ImGui::EndChild();
}

}  // namespace zvk_studio::looks
