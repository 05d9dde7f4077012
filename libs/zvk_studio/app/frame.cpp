// The studio's frame: each mode's keys, panels, dialogs, Help window and
// title, in the order a frame of that mode takes them.

#include <cstdio>

#include <fmt/format.h>

#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/bars.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/app/keys.hpp"
#include "zvk_studio/canvas/canvas.hpp"
#include "zvk_studio/packs/frame.hpp"
#include "zvk_studio/panels/browser.hpp"
#include "zvk_studio/panels/hierarchy.hpp"

namespace zvk_studio::app {

namespace {

// Runs one frame of the studio: prints the log lines queued by the frame before, reads the current
// mode's keys, lays out its bands and panels, then its dialogs and Help window, and last brings
// the window title up to date. The order carries meaning: keys act before anything is drawn,
// docked bands and panels take their space before the central panel gets the rest, and the HUD
// mode checkpoints after everything that can edit the scene. With progress logging on, the end of
// the frame queues lines for the next one and asks for that frame.
constexpr gui::Rgba status_colour{168, 154, 130, 255};

const char* mark(bool dirty) { return dirty ? " *" : ""; }

// The unsaved mark is part of the text, so a document turning dirty or clean changes the title,
// and `keep_title` notices it by comparing strings.
std::string title_of(const Editor& e) {
    switch (e.mode) {
        case Mode::Hud: return fmt::format("ZVK HUD editor: {}.ron{}", e.name, mark(e.dirty()));
        case Mode::Screens: return fmt::format("ZVK HUD editor: the front end's screens{}", mark(e.screens.dirty()));
        case Mode::Looks: return fmt::format("ZVK HUD editor: {}'s look{}", e.looks.stadium, mark(e.looks.dirty()));
        case Mode::Packs:
            return fmt::format("ZVK Studio: {}{}", e.packs.pack ? e.packs.pack->manifest.name : "no pack",
                               mark(e.packs.dirty()));
    }
    // Reached only if `mode` holds a value outside the enumeration; the cases above all return.
    return {};
}

// The details and values panels; until they are here, their places stay
// empty.
void empty(gui::Rect) {}

}  // namespace

void status(gui::Context& context, std::string_view text) { gui::label(context, text, {.colour = status_colour}); }

void Editor::ui(gui::Context& context) { draw(context); }

void Editor::draw(gui::Context& context) {
    // The last frame's news: it is on the screen by now.
    for (const std::string& line : pending_log_) {
        std::fputs((line + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    pending_log_.clear();
    const auto status_band = [&](const char* id, const std::string& text) {
        // Qualified because inside a member function plain `status` would find the editor's
        // string, not the free function.
        band(context, Band::Bottom, id, bar_frame(), [&] { app::status(context, text); });
    };
    const auto header_band = [&] { band(context, Band::Top, "header", bar_frame(), [&] { header(context); }); };

    switch (mode) {
        case Mode::Hud:
            // Before the keys and panels, so that a dropped scene is already the document they
            // work on in this frame.
            if (!context.dropped_files().empty())
                drop(context, context.dropped_files());
            shortcuts(context);
            // After the keys, which may have changed the scene, and before the canvas, so that it
            // draws with this frame's values.
            derive_values(context);
            header_band();
            band(context, Band::Top, "menus", {}, [&] {
                menus(context);
                gui::horizontal_wrapped(context, [&] { toolbar(context); });
            });
            band(context, Band::Bottom, "status", bar_frame(), [&] { hud_status_bar(context); });
            gui::left_panel(context, {"hierarchy", 280, 96, true},
                            [&](gui::Rect) { panels::hierarchy(*this, context); });
            panels::browser(*this, context);
            gui::right_panel(context, {"details", 360, 96, true}, empty);
            gui::bottom_panel(context, {"values", 230, 20, true}, empty);
            // Last of the panels, since it fills what the bands and side panels have left over.
            gui::central_panel(context, {.margin = {0, 0}}, [&](gui::Rect) { canvas::show(*this, context); });
            if (naming)
                name_dialog(context);
            close_dialog(context);
            help(context);
            // Any earlier, and an edit made by a panel or dialog in this frame would miss its
            // checkpoint until the next one.
            commit(context);
            break;
        case Mode::Screens:
            screen_shortcuts(context);
            header_band();
            band(context, Band::Top, "menus", {}, [&] { menus(context); });
            status_band("screens status", screens.status);
            gui::central_panel(context, {}, [&](gui::Rect) { screens::ui(screens, context); });
            close_dialog(context);
            help(context);
            break;
        case Mode::Looks:
            look_shortcuts(context);
            header_band();
            status_band("looks status", looks.status);
            gui::central_panel(context, {}, [&](gui::Rect) { looks::ui(looks, context); });
            close_dialog(context);
            help(context);
            break;
        case Mode::Packs:
            // The key is read first, in clean frames too; a save runs only when there is something
            // to write.
            if (packs_save_key(context) && packs.dirty())
                packs.save();
            header_band();
            status_band("packs status", packs.status);
            packs::ui(context, packs);
            close_dialog(context);
            help(context);
            break;
    }
    // After the mode's content, so that an edit or save made in this frame shows in the title at
    // once.
    keep_title(context);

    if (log_progress) {
        // Compared with the last line told, so a status that stands for many frames is logged
        // once.
        if (status != logged_status_) {
            logged_status_ = status;
            log_line(fmt::format("status: {}", status));
        }
        // A window sizes itself in its first frame, unseen: the dialog is
        // told in its second.
        close_frames_ = closing ? close_frames_ + 1 : 0;
        if (close_frames_ == 2)
            log_line("dialog: close");
        // A frame more shows it, and then tells.
        if (!pending_log_.empty() || close_frames_ == 1 || menu_frames_ == 1)
            context.request_repaint();
    }
}

void Editor::keep_title(gui::Context& context) {
    std::string now = title_of(*this);
    // The window is told only of a change, not in every frame.
    if (now == title)
        return;
    title = std::move(now);
    context.set_title(title);
    if (log_progress)
        log_line(fmt::format("title: {}", title));
}

void Editor::help(gui::Context& context) {
    gui::floating_window(context, {"Help", true, {520, 480}}, help_open, [&] { help_window(context); });
}

void Editor::hud_status_bar(gui::Context& context) {
    const gui::LabelOptions mono{.style = gui::LabelStyle::Monospace};
    gui::horizontal(context, [&] {
        // Without a pointer position the first readout and its separator are left out. Dividing
        // pixels by the scale gives units: 300 px at 1.5 px a unit reads 200.0. The fixed field
        // width keeps the text from shifting as the pointer moves.
        if (view.pointer) {
            const auto [x, y] = *view.pointer;
            gui::label(context,
                       fmt::format("{:7.1f} {:7.1f} px  {:7.1f} {:7.1f} units", x, y, x / frame.scale[0],
                                   y / frame.scale[1]),
                       mono);
            row_separator(context);
        }
        gui::label(context,
                   fmt::format("canvas {:.0f} x {:.0f} units, {:.3f} px a unit", frame.view[0], frame.view[1],
                               frame.scale[0]),
                   mono);
        row_separator(context);
        gui::label(context, status);
    });
}

void Editor::log_line(std::string line) { pending_log_.push_back(std::move(line)); }

}  // namespace zvk_studio::app
