#pragma once
// The launcher's window object: the profile, the set-up page's fields and
// jobs, the game child, the theme's art and logo, and the current page.
// One frame a call of `ui`, on the window's thread; jobs and the child are
// polled, never waited for.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "gui/context.hpp"
#include "zvk_launcher/app/job.hpp"
#include "zvk_launcher/app/page.hpp"
#include "zvk_launcher/launch/child.hpp"
#include "zvk_launcher/setup/exe_check.hpp"
#include "zvk_launcher/setup/game_check.hpp"
#include "zvk_packs/profile.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_launcher::app {

// The old game's default Windows install folder, tested as this literal
// path name.
inline constexpr const char* default_install_folder = "C:\\Program Files (x86)\\Ovra GAMES\\Tobble Bramwick - Skyhoop WC";

class Launcher {
public:
    Launcher(std::filesystem::path root, std::optional<std::filesystem::path> library);

    // One frame of the window.
    void ui(gui::Context& context);
    void top_bar(gui::Context& context, gui::Rect rect);
    // Starts the game and keeps its child; the play message tells the outcome.
    void play();
    // The set-up page's executable: its text and its verdict.
    void set_exe(const std::filesystem::path& path);
    // Starts the folder check of the folder text.
    void check_game(gui::Context& context);

    // The game's files are in place: the profile names an existing game
    // folder and an existing executable.
    bool ready() const;
    // Changes the page; a tab's Packs, Settings or Saves starts its page
    // afresh.
    void go_to(Page page, bool fresh);

    std::filesystem::path root;
    std::optional<std::filesystem::path> library;
    zvk_packs::Profile profile{};
    std::string exe_text{};
    std::optional<setup::ExeCheck> exe_check{};
    std::string folder_text{};
    std::optional<Job<setup::GameCheck>> folder_job{};
    std::variant<std::monostate, setup::GameCheck, std::string> folder_result{};
    std::optional<Job<std::filesystem::path>> import_job{};
    std::optional<std::string> import_error{};
    std::optional<launch::Child> game{};
    std::string play_message{};
    std::optional<gui::TextureHandle> logo{};
    zvk_style::ornate::Art art{};
    Page page = Page::Setup;
    bool themed = false;
    bool start_folder_check = false;
    bool start_release_check = false;
    // How often each page was started afresh (its state replaced), by page.
    std::array<unsigned, 9> fresh_starts{};

private:
    void collect(gui::Context& context);
    bool pending() const;
    void central(gui::Context& context);
    void page_body(gui::Context& context);
};

}  // namespace zvk_launcher::app
