// One frame of the looks mode: the deferred preview build, the panels, the
// preview area and the change recording.

#include <cmath>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "gui/panels.hpp"
#include "gui/response.hpp"
#include "gui/widgets.hpp"
#include "zvk_game/stadium/looks.hpp"
#include "zvk_studio/looks/hover.hpp"
#include "zvk_studio/looks/looks.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::looks {
namespace {

using zvk_game::preview::MatchPreview;

// Both the preview's renderer and its target are made with this format, so the two must change
// together.
constexpr gpu::TextureFormat preview_format = gpu::TextureFormat::Rgba8Unorm;
constexpr std::uint32_t min_side = 16;

double seconds_since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// Builds the queued preview over two frames: the first call only sets the message and asks for
// another frame, the next one builds. After a pick the message is already set, so the build comes
// with the next frame.
void deferred_load(Looks& looks, gui::Context& context) {
    if (!looks.pending) return;
    // One frame with the message on screen before the slow build.
    if (!looks.status.starts_with("Loading")) {
        looks.status = fmt::format("Loading {}...", *looks.pending);
        context.request_repaint();
        return;
    }
    // The name is taken out and the queue emptied before the build, so a build that fails is not
    // tried again on each frame.
    const std::string name = std::move(*looks.pending);
    looks.pending.reset();
    if (!looks.render_state || !looks.vfs) {
        looks.status = "The preview needs the editor's GPU renderer: the window shell draws without Vulkan";
    } else {
        const auto start = Clock::now();
        const zvk_render::Gpu& gpu = looks.render_state->gpu;
        auto made = MatchPreview::create(gpu, *looks.vfs, name, preview_format);
        if (!made) {
            // The previous stadium's preview goes too, which makes the preview area show the error
            // text instead.
            looks.preview.reset();
            looks.status = made.error();
        } else {
            // The look is set before the bake and then noted as the lit one, so the first draw
            // finds nothing changed and does not bake again.
            made->renderer.look = looks.settings;
            made->relight(gpu);
            looks.lit = true;
            looks.lit_settings = looks.settings;
            looks.preview = std::move(*made);
            looks.status = fmt::format("{} loaded in {:.1f}s", name, seconds_since(start));
        }
    }
    // The clock restarts after the build; otherwise the seconds spent building would be fed to the
    // match as one large step.
    looks.last_frame = Clock::now();
}

// The target at the area's pixel size, made anew only when that changes;
// the registry id stays the same.
void size_target(Looks& looks, std::uint32_t width, std::uint32_t height) {
    if (looks.target && looks.target_width == width && looks.target_height == height) return;
    const gpu::Device& device = looks.render_state->gpu.device;
    gpu::Texture texture = device.create_texture(
        {"look preview", {width, height, 1}, 1, 1, gpu::TextureDimension::D2, preview_format,
         gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopySrc});
    gpu::TextureView view = texture.create_view();
    gpu::TextureView depth = zvk_render::depth_view(device, width, height);
    // 0 stands for no id yet and leads to a registration below.
    gui::TextureId id = looks.target ? looks.target->id : 0;
    {
        gui::SharedRenderer& registry = *looks.render_state->registry;
        std::unique_lock lock(registry.mutex);
        // A registry that no longer accepts the id gets a new registration, and the new id is
        // stored with the target.
        if (id == 0 || !registry.renderer.update_native_texture(id, view))
            id = registry.renderer.register_native_texture(view);
    }
    // The old texture is let go only here, after the registry has been given the new view.
    looks.target = PreviewTarget{std::move(texture), std::move(view), std::move(depth), id};
    looks.target_width = width;
    looks.target_height = height;
}

// Turns points into whole pixels, held between 16 and 16384: 101 points at 1.5 pixels per point
// are 151.5 and give 152, while 6 points at 1 give 16.
std::uint32_t pixels(float points, float per_point) {
    const double p = std::round(double(points) * double(per_point));
    // A collapsed or absurd area still gets a drawable target.
    if (!(p >= min_side)) return min_side;
    return static_cast<std::uint32_t>(std::min(p, 16384.0));
}

// Needs both the render state and the preview, which the caller has checked. The target is sized
// first, then the match is advanced, the light baked again if it is stale, and the picture drawn.
void draw_preview(Looks& looks, gui::Context& context, gui::Rect rect, gui::Painter& painter, bool gesture) {
    const std::uint32_t width = pixels(rect.width(), context.pixels_per_point());
    const std::uint32_t height = pixels(rect.height(), context.pixels_per_point());
    size_target(looks, width, height);
    MatchPreview& preview = *looks.preview;
    const zvk_render::Gpu& gpu = looks.render_state->gpu;
    preview.advance(seconds_since(looks.last_frame));
    looks.last_frame = Clock::now();
    preview.renderer.look = looks.settings;
    // "Hold to compare" shows the other look.
    preview.renderer.remastered = looks.original == looks.comparing;
    // A bake waits until the gesture ends, so a dragged slider shows the old light meanwhile. The
    // original look does not ask for one either; a light change made under it is baked when the
    // remastered look is next drawn.
    if (preview.renderer.remastered && (!looks.lit || light_differs(looks.lit_settings, looks.settings)) && !gesture) {
        preview.relight(gpu);
        looks.lit = true;
        looks.lit_settings = looks.settings;
    }
    // No orbit means the match's own camera.
    const std::optional<Orbit> orbit = looks.free_camera ? std::optional<Orbit>(looks.orbit) : std::nullopt;
    preview.draw(gpu, looks.target->view, looks.target->depth, width, height, orbit);
    painter.image(looks.target->id, rect, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
}

void free_camera(Looks& looks, gui::Context& context, const gui::Response& area) {
    const ImGuiIO& io = ImGui::GetIO();
    gui::Vec2 turn{}, move{};
    if (area.dragged) turn = area.drag_delta;
    for (int button : {ImGuiMouseButton_Right, ImGuiMouseButton_Middle}) {
        const gui::Vec2 from{io.MouseClickedPos[button].x, io.MouseClickedPos[button].y};
        // The press must have begun inside the preview, so a drag started on a side panel does not
        // move the camera. With both buttons held the movement is assigned twice, not added up.
        if (ImGui::IsMouseDragging(button, 0) && area.rect.contains(from)) move = {io.MouseDelta.x, io.MouseDelta.y};
    }
    const float scroll = area.hovered ? context.input().scroll.y : 0;
    looks.orbit = orbited(looks.orbit, turn, move, scroll);
}

// `gesture`: the look is being changed with a pointer button held.
void preview_area(Looks& looks, gui::Context& context, gui::Rect rect, bool gesture) {
    const gui::Response area = gui::interact(context, "look preview", rect);
    gui::Painter painter(ImGui::GetWindowDrawList(), rect, context.recorder());
    // The status doubles as the placeholder text, be it the loading message or the reason a build
    // failed.
    if (!looks.render_state || !looks.preview) {
        painter.rect_filled(rect, 0, {14, 10, 7, 255});
        const gui::Vec2 centre{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2};
        painter.text(centre, gui::Align::Center, gui::Align::Center, looks.status, context.font("", 18), 18,
                     {160, 160, 160, 255});
    } else {
        draw_preview(looks, context, rect, painter, gesture);
    }
    // The camera is moved after the draw, so a gesture shows from the next frame on.
    if (looks.free_camera) free_camera(looks, context, area);
}

void record_change(Looks& looks, const Settings& before, bool pointer_down) {
    if (!(looks.settings == before) && !looks.changing) {
        looks.changing = true;
        looks.before_change = before;
    }
    if (pointer_down) return;
    if (!looks.changing) return;
    looks.changing = false;
    if (!(looks.before_change == looks.settings)) {
        looks.undo.push_back(looks.before_change);
        // The redo stack continued from the look just replaced, so a new change empties it.
        looks.redo.clear();
    }
}

// One option of a two-way switch: `mine` is the value this label stands for, and a click writes
// it.
void choice(gui::Context& context, bool& value, bool mine, const char* text, const char* hover) {
    if (gui::selectable_label(context, value == mine, text).clicked) value = mine;
    detail::hover_text(context, hover);
}

void group_gap(gui::Context& context) { gui::label(context, "|", {gui::LabelStyle::Weak}); }

}  // namespace

void transport(Looks& looks, gui::Context& context) {
    gui::horizontal_wrapped(context, [&] {
        const bool playing = looks.preview && looks.preview->playing;
        // Without a preview the button reads Play and a click does nothing.
        if (gui::button(context, playing ? "Pause" : "Play").clicked && looks.preview)
            looks.preview->playing = !looks.preview->playing;
        group_gap(context);

        gui::label(context, "Camera");
        choice(context, looks.free_camera, false, "Match", "The match's own camera");
        choice(context, looks.free_camera, true, "Free", "Drag to turn round, right-drag to move, scroll to come closer");
        group_gap(context);

        choice(context, looks.original, false, "Remastered", "");
        choice(context, looks.original, true, "Original", "The original's look, for comparison");
        gui::button(context, "Hold to compare", {.hover_text = "The other look while held"});
        // This asks about the last item drawn, so it must stay right after its button. The preview
        // is drawn later in the frame and follows the press at once.
        looks.comparing = ImGui::IsItemActive();
        group_gap(context);

        const bool dirty = looks.dirty();
        if (gui::button(context, "Save", {.enabled = dirty, .hover_text = "Ctrl+S"}).clicked) looks.save();
        if (gui::button(context, "Revert", {.enabled = dirty, .hover_text = "Back to the file's"}).clicked)
            looks.settings = looks.saved;
        if (gui::button(context, "Defaults", {.hover_text = "Every setting at its default"}).clicked) {
            // The Show choice is carried over the reset. Like Revert, the reset happens within the
            // frame's change recording and can be undone.
            const zvk_render::remaster::View show = looks.settings.view;
            looks.settings = Settings{};
            looks.settings.view = show;
        }
        group_gap(context);

        gui::label(context, "Show");
        using zvk_render::remaster::View;
        for (const auto& [view, text] : {std::pair{View::Picture, "Picture"}, std::pair{View::Ao, "AO"},
                                         std::pair{View::Share, "Indirect"}})
            if (gui::selectable_label(context, looks.settings.view == view, text).clicked) looks.settings.view = view;
    });
}

bool has_look_file(std::string_view stadium) {
    const auto file = zvk_game::looks::path(stadium);
    std::error_code error;
    // The error code overload does not throw: a path that cannot be examined counts as no file.
    return file && std::filesystem::is_regular_file(*file, error);
}

void stadiums(Looks& looks, gui::Context& context) {
    zvk_style::heading(context, "Stadiums", 20);
    gui::label(context, "Bold: has a look file");
    ImGui::BeginChild("looks stadium list");
    // The click is acted on after the list is closed, so the rows of one frame are all compared
    // with the same stadium.
    std::optional<std::string> picked;
    for (const std::string& name : looks.stadiums) {
        const bool bold = has_look_file(name);
        if (bold) ImGui::PushFont(context.font(zvk_style::heading_family(), 13));
        if (gui::selectable_label(context, name == looks.stadium, name).clicked && name != looks.stadium) picked = name;
        if (bold) ImGui::PopFont();
        if (bold && context.recorder()) context.recorder()->items.back().text_colour = gui::Rgba{255, 255, 255, 255};
    }
    ImGui::EndChild();
    if (picked) looks.pick(*picked);
}

void ui(Looks& looks, gui::Context& context) {
    deferred_load(looks, context);
    // Taken before the panels, so edits from any of them show up as a difference. An undo made
    // between frames is already part of it and is not recorded as a new change.
    const Settings before = looks.settings;
    const std::string stadium_before = looks.stadium;
    gui::top_panel(context, {"looks transport", 28, 20}, [&](gui::Rect) { transport(looks, context); });
    gui::left_panel(context, {"looks stadiums", 180, 96}, [&](gui::Rect) { stadiums(looks, context); });
    gui::right_panel(context, {"looks settings", 360, 96}, [&](gui::Rect) { settings(looks, context); });
    // On the frame of the release `changing` is still set, since it is cleared only by the
    // recording below; the bake therefore comes one frame later.
    const bool gesture = looks.changing || (!(looks.settings == before) && context.any_button_down());
    gui::Frame whole;
    whole.margin = {0, 0};
    gui::central_panel(context, whole, [&](gui::Rect inner) { preview_area(looks, context, inner, gesture); });
    // Another stadium starts with empty stacks: its look is no change.
    if (looks.stadium != stadium_before) {
        looks.changing = false;
    } else {
        record_change(looks, before, context.any_button_down());
    }
    // The match moves on by elapsed time, so the mode keeps asking for frames even without input.
    context.request_repaint();
}

}  // namespace zvk_studio::looks
