/*
 * Runs the launcher one frame at a time. The constructor picks the first page from the saved
 * profile; a `ui` call then starts a folder check if one is queued, moves finished jobs and an
 * ended game into the fields, and draws the window. The folder check, the import and the game run
 * elsewhere and are polled here.
 */
#include "zvk_launcher/app/launcher.hpp"

#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/panels.hpp"
#include "zvk_launcher/app/chrome.hpp"
#include "zvk_launcher/app/play.hpp"
#include "zvk_launcher/setup/import.hpp"
#include "zvk_style/logo.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_launcher::app {
namespace {

namespace fs = std::filesystem;

bool is_dir(const std::optional<fs::path>& path) {
    // With an error code the test gives false on failure instead of throwing.
    std::error_code error;
    return path && fs::is_directory(*path, error);
}

bool is_file(const std::optional<fs::path>& path) {
    std::error_code error;
    return path && fs::is_regular_file(*path, error);
}

// A profile that does not read is the empty one; the error is not shown.
zvk_packs::Profile read_profile(const fs::path& path) {
    auto profile = zvk_packs::Profile::read(path);
    return profile ? std::move(*profile) : zvk_packs::Profile{};
}

constexpr auto redraw_while_pending = std::chrono::milliseconds(100);

}  // namespace

Launcher::Launcher(fs::path root_folder, std::optional<fs::path> library_folder)
    : root(std::move(root_folder)), library(std::move(library_folder)) {
    if (library && is_file(*library / "profile.ron")) profile = read_profile(*library / "profile.ron");
    if (ready()) {
        page = Page::Play;
        // `ready` has found a file at `profile.exe`, so the optional holds a value here.
        exe_check = setup::check_exe(*profile.exe);
        return;
    }
    std::error_code error;
    if (fs::is_directory(default_install_folder, error)) {
        folder_text = default_install_folder;
        set_exe(fs::path(default_install_folder) / "ZVK.exe");
        // The check needs a context for its wake-up, and the constructor has none, so it is queued
        // for the first `ui` call.
        start_folder_check = true;
    }
}

bool Launcher::ready() const { return is_dir(profile.data) && is_file(profile.exe); }

void Launcher::set_exe(const fs::path& path) {
    exe_text = path.string();
    exe_check = setup::check_exe(path);
}

void Launcher::check_game(gui::Context& context) {
    folder_result = std::monostate{};
    // The path is copied here, so the worker never reads `folder_text`, which may change
    // meanwhile. A job replaced by this one runs on, but its result is never collected.
    folder_job = Job<setup::GameCheck>::start(context.repainter(), [folder = fs::path(folder_text)](setup::Progress& p) {
        return setup::check_game(folder, p);
    });
}

void Launcher::go_to(Page to, bool fresh) {
    page = to;
    if (fresh && (to == Page::Packs || to == Page::Settings || to == Page::Saves)) {
        ++fresh_starts[static_cast<std::size_t>(to)];
    }
}

void Launcher::play() {
    auto child = start_game(library, saves::Clock::now());
    if (!child) {
        // An earlier `game` stays as it is when the start fails.
        play_message = child.error().text();
        return;
    }
    // A child replaced here is reaped by its handle's end, not ended.
    game = std::move(*child);
    play_message.clear();
}

// The rows of the collecting table that are built so far, in its order.
void Launcher::collect(gui::Context&) {
    if (folder_job) {
        if (auto outcome = folder_job->take()) {
            // The outcome has been moved out of the slot, so it outlives the job dropped here.
            folder_job.reset();
            if (*outcome) {
                folder_result = std::move(**outcome);
            } else {
                folder_result = outcome->error().text();
            }
        }
    }
    if (import_job) {
        if (auto outcome = import_job->take()) {
            import_job.reset();
            if (*outcome) {
                // The import yields the path of a profile, read here so that `ready` judges the
                // new files.
                profile = read_profile(**outcome);
                page = Page::Play;
                play_message = "The game files are imported.";
            } else {
                import_error = outcome->error().text();
            }
        }
    }
    if (game) {
        if (const auto status = game->try_wait()) {
            game.reset();
            if (status->success()) {
                play_message.clear();
            } else {
                // With library `lib` this is `lib/logs/game.log`; without one, the bare name.
                const fs::path log = library ? *library / "logs" / "game.log" : fs::path("game.log");
                play_message = fmt::format("The game stopped with an error ({}). Its log: {}", status->text(), log.string());
            }
        }
    }
}

// A game counts too: `play` gives it no wake-up, so its end is noticed only by polling.
bool Launcher::pending() const { return folder_job || import_job || game; }

void Launcher::ui(gui::Context& context) {
    if (!themed) {
        zvk_style::install(context, root, false);
        logo = zvk_style::logo(context);
        art = zvk_style::ornate::Art::load(context, root / "crates" / "zvk-launcher" / "art");
        themed = true;
    }
    if (start_folder_check) {
        start_folder_check = false;
        check_game(context);
    }
    // The release check of the News page comes with that page.
    start_release_check = false;
    collect(context);
    // Asked after `collect`, so a job or game that ended in this frame no longer keeps the redraws
    // going.
    if (pending()) context.request_repaint_after(redraw_while_pending);
    chrome::backdrop(context, art);
    gui::top_panel(context, {"bar", 84, 84, false, {std::nullopt, {0, 0}, {}}},
                   [&](gui::Rect rect) { top_bar(context, rect); });
    gui::central_panel(context, {std::nullopt, {22, 18}, {}}, [&](gui::Rect) { central(context); });
    chrome::frame(context, art);
}

}  // namespace zvk_launcher::app
