/*
 * Builds the parts of the live game from the arguments and the game data, hands them to one Live,
 * and runs the window loop until it ends. The order matters: the flow's resources feed the fonts
 * and the disc before the flow itself moves into Live, and the key schedule is parsed before video
 * starts. A part that cannot do without its result goes to fail with the error text, while sound
 * is optional.
 */
#include <SDL2/SDL.h>

#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_game/display/video.hpp"
#include "zvk_game/fe/fonts.hpp"
#include "zvk_game/fe/start.hpp"
#include "zvk_game/fe/textures.hpp"
#include "zvk_game/live/live.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/record/keys_file.hpp"
#include "zvk_game/record/save_card.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_game::live {

namespace {

// Disc fonts win over a given font list, and a given list wins over the pack. None means that no
// vector fonts are handed to the disc.
std::optional<zvk_text::FontList> vector_fonts(const Args& args) {
    if (args.disc_fonts) return std::nullopt;
    if (args.fonts_given) {
        const std::filesystem::path lists[] = {args.fonts};
        return fe::fonts_from(lists, true);
    }
    return fe::pack_fonts();
}

}  // namespace

void frontend(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    auto started = fe::start_flow(args, vfs);
    if (!started) fail(started.error());
    zvk_frontend::session::Flow flow = std::move(*started);

    // Set to anything, even empty: nothing of the card or the keys touches the disk.
    if (!std::getenv("ZVK_NO_SAVE")) {
        // The card and the keys are replaced independently: when either is not found, the host
        // keeps what it already had.
        if (auto card = record::save_card()) flow.host.memory_card.card = std::make_shared<record::SaveCard>(std::move(*card));
        if (const auto keys = record::keys_file()) flow.host.keys = zvk_vrell::keys::Keys::with_file(*keys);
    }

    // Must come before the exchange below, which leaves flow.resources empty.
    const zvk_frontend::disc::FontFiles font_files = zvk_frontend::disc::font_files(vfs, flow.resources);
    const std::optional<zvk_text::FontList> fonts = vector_fonts(args);
    // Read once: the disc assets and the painter's world each keep a copy.
    std::optional<zvk_assets::remaster::Remastered> textures = fe::remastered_textures(args, vfs);
    // The textures are passed without a move because the world takes them later; null fonts stand
    // for none.
    std::shared_ptr<zvk_frontend::disc::Disc> disc = zvk_frontend::disc::Disc::shared(
        vfs, std::exchange(flow.resources, {}), font_files, textures, fonts ? &*fonts : nullptr);

    zvk_frontend::layouts::Layouts layouts = zvk_frontend::layouts::Layouts::create_default();
    // Works on flow.host, so it has to run before the flow moves into Live.
    layouts.apply(flow.host, *disc);
    const zvk_game::Compression compression = compression_when(args.compress);

    std::vector<ScheduledKey> schedule;
    if (args.keys) {
        auto parsed = parse_keys(*args.keys);
        if (!parsed) fail(parsed.error());
        schedule = std::move(*parsed);
    }

    // A missing display is told before the sound device opens.
    if (auto video = display::start_video(); !video) fail(video.error());
    std::optional<audio::Audio> audio = audio::Audio::open(vfs);
    if (audio) audio->set_volumes(args.levels);

    {
        // The inner scope destroys Live, and with it the surface that owns the window, before
        // SDL's video subsystem is shut down below.
        Live live(std::move(flow), std::move(disc), vfs, gamepad::Gamepads::create(),
                  [] { return play::Clock::now(); });
        live.layouts = std::move(layouts);
        live.compression = compression;
        live.key_schedule.assign(schedule.begin(), schedule.end());
        // A time of zero or less leaves quit_at empty, so no end is scheduled.
        if (args.time > 0) live.quit_at = args.time;
        if (args.out) live.out = std::filesystem::path(*args.out);
        live.audio = std::move(audio);
        if (!args.original_movies) live.movie_dirs = args.remastered;
        live.world = {args.look == zvk_settings::Look::Remastered, std::move(textures)};
        live.size = {args.size.width, args.size.height};
        live.volumes = args.levels;
        live.vsync = args.vsync;
        live.openh264 = args.openh264;
        live.window_mode = args.window;
        if (auto ran = play::run_app(live); !ran) fail(ran.error());
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace zvk_game::live
