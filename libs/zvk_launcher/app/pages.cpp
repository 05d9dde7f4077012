// The page switch and the frame every page shares: its heading, its
// introduction and the spacing before its sections.
#include <imgui.h>

#include <fmt/format.h>

#include "gui/widgets.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_launcher/updates/release.hpp"
#include "zvk_style/theme.hpp"
#include "zvk_style/widgets.hpp"

namespace zvk_launcher::app {
namespace {

constexpr float heading_size = 36;

// Draws the part above a page's sections from top to bottom: heading, wrapped introduction, then
// `space` as the gap before whatever follows. The caller picks the gap and whether the
// introduction is muted.
void page_frame(gui::Context& context, std::string_view heading, std::string_view introduction, bool muted_text,
                float space) {
    zvk_style::heading(context, heading, heading_size);
    // A wrap position of 0 wraps at the right edge of the window's content. ImGui keeps it on a
    // stack, so the pop below has to match, or later text would wrap too.
    ImGui::PushTextWrapPos(0.0f);
    gui::LabelOptions options;
    // Otherwise the options keep the label's default colour.
    if (muted_text) options.colour = muted;
    gui::label(context, introduction, options);
    ImGui::PopTextWrapPos();
    gui::space(context, space);
}

}  // namespace

void Launcher::central(gui::Context& context) {
    // The home page draws itself, without a scroll area.
    if (page == Page::Play) return;
    // A size of 0 by 0 takes the room that is left. `EndChild` must follow whatever `BeginChild`
    // returns, so the result is not looked at.
    ImGui::BeginChild("page", ImVec2(0, 0), false);
    page_body(context);
    ImGui::EndChild();
}

void Launcher::page_body(gui::Context& context) {
    switch (page) {
        case Page::Setup:
            page_frame(context, "Set up",
                       "ZVK Remastered plays from your own copy of the game. Point it at your ZVK.exe and your "
                       "game's files, and it copies what it needs into its own library.",
                       false, 12);
            // The way back is offered only once `ready()` holds. The top bar shows its tabs under
            // the same condition, so a first set-up has neither.
            if (ready()) {
                gui::space(context, 10);
                if (zvk_style::add(context, zvk_style::button_with(art, "icon_left", "Back")).clicked) {
                    go_to(Page::Play, false);
                }
            }
            break;
        case Page::Online:
            page_frame(context, "Online",
                       "A match against a friend over the internet or your home network, with no server in between: "
                       "one of you hosts, the other joins. You both need the same version of the remaster and the "
                       "same game files (and the same Gameplay packs on).",
                       true, 8);
            break;
        case Page::Packs:
            page_frame(context, "Resource packs",
                       "Packs lay new textures, movies, screens, fonts, looks and stadiums over the game. The highest "
                       "pack wins where two change the same thing.",
                       true, 6);
            break;
        case Page::Settings:
            page_frame(context, "Settings", "Saved as you change them; the game reads them when it starts.", true, 8);
            break;
        case Page::Saves:
            page_frame(context, "Saves",
                       "The game keeps one save with four slots, where the original kept it, so both share it. A copy "
                       "is made each time you press Play.",
                       true, 8);
            break;
        case Page::News:
            // The formatted text is a temporary that `page_frame` sees through a view; it lives
            // until the call returns, which is long enough because the frame is drawn within the
            // call.
            page_frame(context, "News and updates", fmt::format("This is version {}.", updates::current().to_string()),
                       true, 6);
            break;
        // `central` has already returned for Play, and the other two get no shared frame from
        // here. They are named instead of falling under a default, so that a compiler which warns
        // about unhandled enumerators can point at a new page.
        case Page::Play:
        case Page::Profile:
        case Page::Review:
            break;
    }
}

}  // namespace zvk_launcher::app
