// The viewer's window over SDL2: the window state made at the first resume,
// SDL's events turned into the viewer's, and the loop that redraws after
// every batch of events.

#include <SDL2/SDL.h>

#include <fmt/format.h>

#include "zvk_game/display/video.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/tools/viewer.hpp"
#include "zvk_game/tools/window_surface.hpp"

namespace zvk_game {

// The members' own destructors would run after this body, when the window is already destroyed, so
// they are emptied by hand first. The window is null if its creation failed.
ViewerState::~ViewerState() {
    // The GPU objects go before the window they draw into.
    depth = {};
    models.clear();
    renderer.reset();
    surface = {};
    gpu = {};
    if (window) SDL_DestroyWindow(window);
}

void ViewerState::set_title(const std::string& title) {
    if (window) SDL_SetWindowTitle(window, title.c_str());
}

// The format and the other settings of the configuration stay as they were. The depth view is made
// anew because it has to match the size of the surface it is drawn with.
void ViewerState::resize(std::uint32_t new_width, std::uint32_t new_height) {
    width = std::max<std::uint32_t>(new_width, 1);
    height = std::max<std::uint32_t>(new_height, 1);
    configuration.width = width;
    configuration.height = height;
    surface.configure(gpu.device, configuration);
    depth = zvk_render::depth_view(gpu.device, width, height);
}

namespace {

// Builds the window state in the order its parts depend on each other: window, surface and device,
// configuration, renderer, models, depth view. A call when the state exists does nothing, and a
// failure comes back as text.
zvk_core::Result<void, std::string> resumed(Viewer& viewer, const Args& args) {
    if (viewer.state) return {};
    ViewerState& s = viewer.state.emplace();
    // Capped before the cast, so a very large requested size cannot turn negative as an int.
    const int w = static_cast<int>(std::min<std::uint32_t>(args.size.width, 16384));
    const int h = static_cast<int>(std::min<std::uint32_t>(args.size.height, 16384));
    s.window = SDL_CreateWindow("ZVK viewer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!s.window) return tl::make_unexpected(fmt::format("window: {}", SDL_GetError()));
    auto opened = open_window_gpu(s.window);
    if (!opened) return tl::make_unexpected(std::move(opened.error()));
    s.surface = std::move(opened->surface);
    s.gpu = std::move(opened->gpu);

    int inner_w = 0, inner_h = 0;
    // The window system may grant another size than the one asked for, so the surface and depth
    // view use the size read back.
    SDL_GetWindowSize(s.window, &inner_w, &inner_h);
    s.width = static_cast<std::uint32_t>(std::max(inner_w, 1));
    s.height = static_cast<std::uint32_t>(std::max(inner_h, 1));
    auto configuration = surface_configuration(s.surface.get_capabilities(s.gpu.adapter), s.width, s.height);
    if (!configuration) return tl::make_unexpected(std::string("surface not supported by the adapter"));
    s.configuration = *configuration;
    s.surface.configure(s.gpu.device, s.configuration);
    // The renderer is made for the surface's format, so the configuration has to be chosen first.
    s.renderer = zvk_render::Renderer::create(s.gpu.device, s.gpu.queue, s.configuration.format);
    for (const auto& model : viewer.scene.models) {
        auto uploaded = s.renderer->upload_model(s.gpu, viewer.vfs, model);
        if (!uploaded) return tl::make_unexpected(fmt::format("{}: {}", model.name, uploaded.error()));
        s.models.push_back(std::move(*uploaded));
    }
    s.depth = zvk_render::depth_view(s.gpu.device, s.width, s.height);
    // A step of 0 keeps the current clip but restarts its clock, so the time spent loading is not
    // counted, and puts its name in the title. Without clips the title stays as created.
    viewer.set_clip(0, ViewerClock::now());
    return {};
}

// Gives nothing for events the viewer has no answer to, and the loop then skips them.
std::optional<ViewerEvent> translate(const SDL_Event& e) {
    using Kind = ViewerEvent::Kind;
    using Key = ViewerEvent::Key;
    ViewerEvent out;
    switch (e.type) {
        case SDL_QUIT: out.kind = Kind::CloseRequested; return out;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.kind = Kind::CloseRequested;
                return out;
            }
            // Sent for size changes made by the user and by the program alike; data1 is the width
            // and data2 the height.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.kind = Kind::Resized;
                out.width = e.window.data1;
                out.height = e.window.data2;
                return out;
            }
            return std::nullopt;
        case SDL_KEYDOWN:
            out.kind = Kind::KeyPressed;
            switch (e.key.keysym.sym) {
                case SDLK_SPACE: out.key = Key::Space; break;
                case SDLK_LEFT: out.key = Key::Left; break;
                case SDLK_RIGHT: out.key = Key::Right; break;
                case SDLK_ESCAPE: out.key = Key::Escape; break;
                default: out.key = Key::Other;
            }
            return out;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            out.kind = Kind::LeftButton;
            out.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            return out;
        case SDL_MOUSEMOTION:
            out.kind = Kind::CursorMoved;
            out.x = e.motion.x;
            out.y = e.motion.y;
            return out;
        case SDL_MOUSEWHEEL:
            out.kind = Kind::Wheel;
            // preciseY keeps fractions of a step from smooth wheels and touchpads. A flipped
            // device reports the opposite sign, so -1 becomes 1 again.
            out.steps = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0);
            return out;
        default: return std::nullopt;
    }
}

}  // namespace

// Loads the scene before opening a window, so bad arguments or data end the command early. The
// values are dereferenced right after their checks, which relies on usage and fail not returning.
void view(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const auto orbit = starting_orbit(args);
    if (!orbit) usage();
    auto scene = Scene::load(vfs, args);
    if (!scene) fail(scene.error());
    Viewer viewer(vfs, std::move(*scene), *orbit, ViewerClock::now());
    if (auto video = display::start_video(); !video) fail(video.error());
    if (auto opened = resumed(viewer, args); !opened) fail(opened.error());
    const ViewerEvent redraw{ViewerEvent::Kind::RedrawRequested};
    for (bool running = true; running;) {
        SDL_Event e;
        // Takes all waiting events before one redraw, so a burst of mouse moves costs a single
        // frame. Escape or close stops at once, leaving later events unread and skipping the
        // redraw.
        while (running && SDL_PollEvent(&e)) {
            if (const auto event = translate(e)) running = viewer.window_event(*event, ViewerClock::now());
        }
        if (running) running = viewer.window_event(redraw, ViewerClock::now());
    }
    // Destroys the window while SDL is still running; the viewer itself lives until the end of the
    // function, which would be after SDL_Quit.
    viewer.state.reset();
    SDL_Quit();
}

}  // namespace zvk_game
