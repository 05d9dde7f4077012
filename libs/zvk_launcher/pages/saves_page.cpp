// The Saves page: the save with its slots, the backups, the recent
// matches, and the question asked before a file is replaced or deleted.
// Everything runs on the frame's thread; file work is short.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include <fmt/format.h>

#include "gui/containers.hpp"
#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "gui/widgets.hpp"
#include "zvk_core/files.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_launcher/launch/launch.hpp"
#include "zvk_launcher/pages/page_parts.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_style/palette.hpp"
#include "zvk_style/theme.hpp"
#include "zvk_style/widgets.hpp"

namespace zvk_launcher::app {
namespace {

namespace fs = std::filesystem;
using pages::SavesView;

constexpr float saves_tile_heading = 23;

// Tells three cases apart: monostate for no regular file, a string for a file that cannot be read
// or parsed, and a Save for one that parses. A Save may still be damaged; its intact flag says so.
std::variant<std::monostate, std::string, saves::Save> read_save_state(const fs::path& path) {
    std::error_code error;
    // The error-code form does not throw; a path that cannot be examined counts as no save.
    if (!fs::is_regular_file(path, error)) return std::monostate{};
    const auto bytes = zvk_core::read_regular_file(path, saves::kMaxSaveBytes);
    if (!bytes) return fmt::format("{}: {}", setup::lossy(path), bytes.error().text());
    auto save = saves::Save::parse(*bytes);
    if (!save) return save.error().text();
    // Moves the parsed save into the variant instead of copying it.
    return std::move(*save);
}

// The file clock may count from another epoch than the system clock, so the time is converted
// before it is formatted. Nothing is returned when the time cannot be read, and the page then
// shows "?".
std::optional<std::string> written_stamp(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(time);
    return saves::stamp(std::chrono::time_point_cast<saves::Clock::duration>(system));
}

// Ignores case by lowering the kind alone, so the constant must stay in lower case: "SKYHP"
// matches. Comparing sizes first rules out longer words and keeps std::equal within both strings.
// The cast is needed because tolower is undefined for negative char values.
bool is_skyhoop_kind(std::string_view kind) {
    constexpr std::string_view skyhoop = "skyhp";
    return kind.size() == skyhoop.size() && std::equal(kind.begin(), kind.end(), skyhoop.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A label with a hover text, which the widget log keeps too.
void hovered_label(gui::Context& context, std::string_view text, const gui::LabelOptions& options,
                   const std::string& hover) {
    gui::label(context, text, options);
    // Must directly follow the label, as back() is taken to be the item the label has just logged.
    if (context.recorder() && !context.recorder()->items.empty()) context.recorder()->items.back().hover_text = hover;
    if (ImGui::IsItemHovered()) {
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        ImGui::SetTooltip("%s", hover.c_str());
        if (context.recorder()) {
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, hover, {{a.x, a.y}, {b.x, b.y}}});
        }
    }
}

// Makes the folder first, since the backups folder may not exist before the first backup. A
// failure to create it is ignored and the opening is tried regardless.
void folder_opened(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    launch::open_folder(folder);
}

}  // namespace

// Reads everything the page shows from disk again, so frames in between draw from memory. It
// leaves message and question alone, which lets the outcome of an action stay visible after the
// refresh that follows it. Without a save path or a library the parts that depend on them become
// empty rather than keeping old values.
void Launcher::refresh_saves() {
    SavesView& view = saves_view;
    view.loaded = true;
    const auto path = saves::save_path();
    view.save_state = path ? read_save_state(*path) : std::monostate{};
    view.written.reset();
    std::error_code error;
    if (path && fs::is_regular_file(*path, error)) view.written = written_stamp(*path);
    view.backups = library ? saves::backups(*library / "backups") : std::vector<saves::Backup>{};
    view.rules = path ? saves::save_rules(*path) : zvk_packs::Rules{};
    view.matches = library ? saves::recent_matches(*library / "matches.ron", 10) : std::vector<saves::Played>{};
}

// Draws the tiles from the loaded view and merely notes which buttons were clicked; the work is
// done after the last tile. Doing it inside would let refresh_saves replace view.backups while the
// loop is still walking it.
void Launcher::saves(gui::Context& context) {
    const unsigned fresh = fresh_starts[static_cast<std::size_t>(Page::Saves)];
    // A changed counter means the page was entered afresh: the whole view is replaced, dropping
    // any message and open question, and the next line loads it again. With the view at 2 and the
    // counter at 3, the new view starts at 3 and is kept on later frames.
    if (saves_view.fresh != fresh) saves_view = SavesView{.fresh = fresh};
    if (!saves_view.loaded) refresh_saves();
    SavesView& view = saves_view;
    const auto path = saves::save_path();
    std::optional<pages::SavesQuestion> asked;
    bool back_up_now = false;

    zvk_style::tile(context, art, [&] {
        span_tile(context);
        zvk_style::heading(context, "Your save", saves_tile_heading);
        if (path) gui::label(context, setup::lossy(*path), muted_label(gui::LabelStyle::Small));
        const std::string written = view.written.value_or("?");
        if (std::holds_alternative<std::monostate>(view.save_state)) {
            wrapped_label(context, "No save yet: the game makes one the first time it saves.", muted_label());
        } else if (const auto* error = std::get_if<std::string>(&view.save_state)) {
            wrapped_label(context, fmt::format("The save does not read: {}", *error), coloured_label(failure_colour));
        } else if (const auto* save = std::get_if<saves::Save>(&view.save_state)) {
            if (save->intact) {
                wrapped_label(context, fmt::format("Intact, last written {} (UTC).", written), coloured_label(success));
            } else {
                wrapped_label(context,
                              fmt::format("Damaged (its check does not hold): the game would not load it. Written {}.",
                                          written),
                              coloured_label(failure_colour));
            }
            for (std::size_t i = 0; i < save->slots.size(); ++i) {
                const saves::Slot& slot = save->slots[i];
                if (!slot.used) {
                    gui::label(context, fmt::format("Slot {}: empty", i + 1), muted_label());
                    continue;
                }
                // last_used counts from 0 while the labels count from 1, so a last_used of 3 marks
                // "Slot 4".
                const std::string_view marker = i == save->last_used ? "  (the last used)" : "";
                hovered_label(context, fmt::format("Slot {}: {} Skyhoop cards{}", i + 1, slot.cards, marker),
                              coloured_label(zvk_style::cream),
                              fmt::format("House {}, cup {} (place {}); World Cup {} (place {})", slot.house,
                                          slot.house_cup, slot.house_place, slot.world_cup, slot.world_cup_place));
            }
        }
        if (!view.rules.empty()) {
            std::vector<std::string> pairs;
            for (const auto& [id, version] : view.rules) pairs.push_back(fmt::format("{} {}", id, version));
            wrapped_label(context, fmt::format("Progress made with Gameplay packs on: {}", fmt::join(pairs, ", ")),
                          coloured_label(warning));
        }
        // A save that does not read still counts as existing, so a broken file can be backed up or
        // deleted.
        const bool exists = !std::holds_alternative<std::monostate>(view.save_state);
        gui::horizontal_wrapped(context, [&] {
            gui::ButtonOptions when_saved;
            when_saved.enabled = exists;
            back_up_now = zvk_style::add(context, zvk_style::button_with(art, "icon_saves", "Back up now"), when_saved)
                              .clicked;
            if (zvk_style::add(context, zvk_style::button_with(art, "icon_folder", "Open the save folder")).clicked) {
                if (path && path->has_parent_path()) folder_opened(path->parent_path());
            }
            if (zvk_style::add(context, zvk_style::button_with(art, "icon_delete", "Delete the save"), when_saved)
                    .clicked) {
                asked = pages::DeleteSave{};
            }
        });
    });
    gui::space(context, 8);

    zvk_style::tile(context, art, [&] {
        span_tile(context);
        zvk_style::heading(context, fmt::format("Backups ({})", view.backups.size()), saves_tile_heading);
        if (view.backups.empty()) gui::label(context, "None yet.", muted_label());
        for (const saves::Backup& backup : view.backups) {
            // An automatic backup and one of the player's own can carry the same name; the suffix
            // keeps their widget ids apart, so a click reaches the right row.
            const gui::IdScope scope("backup", backup.name + (backup.automatic ? " a" : " p"));
            gui::horizontal(context, [&] {
                gui::label(context, fmt::format("{} UTC", backup.name));
                gui::label(context, backup.automatic ? "before playing" : "yours", muted_label(gui::LabelStyle::Small));
                const zvk_style::Button restore = zvk_style::button_with(art, "icon_refresh", "Restore");
                const zvk_style::Button remove = zvk_style::button_with(art, "icon_delete", "Delete");
                // Both buttons against the right edge, "Delete" last.
                const ImGuiStyle& style = ImGui::GetStyle();
                // Room for both buttons: the two texts, padding on both sides of each, two 16s,
                // the spacing, and the 26 that span_tile also leaves at the right. The texts here
                // must match the button captions above, or the row drifts from the edge.
                const float widths = ImGui::CalcTextSize("Restore").x + ImGui::CalcTextSize("Delete").x +
                                     4 * style.FramePadding.x + 2 * 16 + 3 * style.ItemSpacing.x + 26;
                // The cursor is back at the row's start, so the edge is that plus the room.
                const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
                // With right at 1300, widths 240, the last label ending at 400 and a spacing of 8,
                // the gap is 1300 - 240 - 400 - 16 = 644. In a narrow window it is zero or less,
                // and the buttons simply follow the labels.
                const float gap = right - widths - ImGui::GetItemRectMax().x - 2 * style.ItemSpacing.x;
                if (gap > 0) {
                    gui::before_item(context, gap);
                    ImGui::Dummy(ImVec2(gap, 0));
                }
                // Only notes the question; nothing is touched on disk until ask_saves gets a yes.
                if (zvk_style::add(context, restore).clicked) asked = pages::RestoreBackup{backup};
                if (zvk_style::add(context, remove).clicked) asked = pages::DeleteBackup{backup};
            });
        }
        if (zvk_style::add(context, zvk_style::button_with(art, "icon_folder", "Open the backups folder")).clicked) {
            if (library) folder_opened(*library / "backups");
        }
    });

    if (!view.matches.empty()) {
        gui::space(context, 8);
        zvk_style::tile(context, art, [&] {
            span_tile(context);
            zvk_style::heading(context, "Recent matches", saves_tile_heading);
            for (std::size_t i = 0; i < view.matches.size(); ++i) {
                const saves::Played& played = view.matches[i];
                // The index serves as the id because two matches may read exactly alike.
                const gui::IdScope scope("match", i);
                gui::horizontal_wrapped(context, [&] {
                    gui::label(context, fmt::format("{} {} - {} {}", played.teams.first, played.score.first,
                                                    played.score.second, played.teams.second));
                    // A kind of "SKYHP" shows the stadium in its place; another kind, such as
                    // "friendly", is shown as it is.
                    gui::label(context,
                               fmt::format("{}, {} UTC", is_skyhoop_kind(played.kind) ? played.stadium : played.kind,
                                           played.when),
                               muted_label(gui::LabelStyle::Small));
                    if (!played.rules.empty()) {
                        std::vector<std::string> ids;
                        for (const auto& rule : played.rules) ids.push_back(rule.first);
                        const std::string text = fmt::format(" Gameplay: {} ", fmt::join(ids, ", "));
                        // The warning-coloured badge goes beneath the text, in the lower channel.
                        ImDrawList* list = ImGui::GetWindowDrawList();
                        ImDrawListSplitter layers;
                        // The badge's size is known only once the text is laid out, so the text is
                        // drawn first but into channel 1. Merging puts channel 0 before it, which
                        // leaves the rectangle behind the text.
                        layers.Split(list, 2);
                        layers.SetCurrentChannel(list, 1);
                        gui::label(context, text, coloured_label(zvk_style::ink, gui::LabelStyle::Small));
                        layers.SetCurrentChannel(list, 0);
                        // Still the rectangle of the label above, as no other item has been added
                        // since.
                        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                        const ImVec2 c0 = list->GetClipRectMin(), c1 = list->GetClipRectMax();
                        gui::Painter painter(list, {{c0.x, c0.y}, {c1.x, c1.y}}, context.recorder());
                        painter.rect_filled({{a.x, a.y}, {b.x, b.y}}, 3, warning);
                        // Joins the channels back into the window's list; drawing that follows
                        // relies on the list being whole again.
                        layers.Merge(list);
                    }
                });
            }
        });
    }

    // Drawn before this frame's actions run, so the outcome of a click appears on the next frame.
    if (view.message) {
        gui::label(context, *view.message, coloured_label(view.succeeded ? success : failure_colour));
    }
    // The button is disabled only when there is no save, so a missing library is caught here and
    // reported as a message.
    if (back_up_now) {
        if (!library || !path) {
            view.message = "no save or no library folder";
            view.succeeded = false;
        } else if (auto made = saves::back_up(*path, *library / "backups", false, saves::Clock::now())) {
            view.message = "Backed up.";
            view.succeeded = true;
        } else {
            view.message = made.error().text();
            view.succeeded = false;
        }
        // Runs after a failure too, so the page shows what is really on disk.
        refresh_saves();
    }
    // Replaced only by a new click; otherwise a question already open stays open from frame to
    // frame.
    if (asked) view.question = std::move(asked);
    ask_saves(context);
}

// Called on each frame of the page and does nothing without a question. It draws the dialog until
// there is an answer, then clears the question and, on a yes, carries it out, sets the message and
// reloads the view.
void Launcher::ask_saves(gui::Context& context) {
    SavesView& view = saves_view;
    if (!view.question) return;
    struct Texts {
        std::string title, body, confirm;
    };
    // The last branch takes each type not named before it, so a further kind of question needs a
    // branch of its own or it would get the restore texts.
    const Texts texts = std::visit(
        [](const auto& q) -> Texts {
            using Q = std::decay_t<decltype(q)>;
            if constexpr (std::is_same_v<Q, pages::DeleteSave>) {
                return {"Delete the save?", "All four slots go. A backup is made first, so it can be restored.",
                        "Delete it"};
            } else if constexpr (std::is_same_v<Q, pages::DeleteBackup>) {
                return {"Delete this backup?", fmt::format("The copy of {} (UTC) is deleted.", q.backup.name),
                        "Delete it"};
            } else {
                return {"Restore this backup?",
                        fmt::format("The save is replaced by the copy of {} (UTC). The save it replaces is backed up "
                                    "first.",
                                    q.backup.name),
                        "Restore it"};
            }
        },
        *view.question);

    // Empty means still undecided, true means confirmed, false means cancelled.
    std::optional<bool> answer;
    const gui::ModalResponse shown = gui::modal(context, "saves question", [&] {
        // Holds the dialog at least 440 wide; the body text below wraps at the same width.
        ImGui::Dummy(ImVec2(440, 0));
        zvk_style::heading(context, texts.title, 24);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 440);
        gui::label(context, texts.body);
        ImGui::PopTextWrapPos();
        gui::space(context, 8);
        gui::horizontal(context, [&] {
            if (zvk_style::add(context, zvk_style::primary(texts.confirm, 18)).clicked) answer = true;
            if (gui::button(context, "Cancel").clicked) answer = false;
        });
    });
    // A button clicked in this frame takes precedence over Escape or a click outside.
    if (!answer && (shown.escape || shown.backdrop_clicked)) answer = false;
    if (!answer) return;
    // Taken out before the reset, which destroys the stored value. The dialog is thus closed
    // whether the action then succeeds or fails.
    const pages::SavesQuestion question = std::move(*view.question);
    view.question.reset();
    // A no returns before anything is changed, leaving the files, the message and the loaded view
    // as they were.
    if (!*answer) return;

    const auto path = saves::save_path();
    const auto fail = [&](std::string text) {
        view.message = std::move(text);
        view.succeeded = false;
    };
    const auto succeed = [&](std::string text) {
        view.message = std::move(text);
        view.succeeded = true;
    };
    // Handled ahead of the library and path check, since deleting a backup needs neither of them.
    if (const auto* remove = std::get_if<pages::DeleteBackup>(&question)) {
        std::error_code error;
        // Removes the folder that holds the copy, with everything in it, not just the save file. A
        // folder already gone is not an error.
        if (remove->backup.save.has_parent_path()) fs::remove_all(remove->backup.save.parent_path(), error);
        if (error) {
            fail(fmt::format("{}: {}", setup::lossy(remove->backup.save.parent_path()), error.message()));
        } else {
            succeed("Backup deleted.");
        }
    } else if (!library || !path) {
        fail("no save folder or no library folder");
    } else if (std::holds_alternative<pages::DeleteSave>(question)) {
        // The order matters: the save is removed only once its backup has been made, and a failed
        // backup leaves it in place.
        if (auto made = saves::back_up(*path, *library / "backups", false, saves::Clock::now()); !made) {
            fail(made.error().text());
        } else {
            std::error_code error;
            fs::remove(*path, error);
            if (error) {
                fail(fmt::format("{}: {}", setup::lossy(*path), error.message()));
            } else {
                succeed("Save deleted (a backup was made first).");
            }
        }
    } else if (const auto* restore = std::get_if<pages::RestoreBackup>(&question)) {
        // The backups folder and the time go along for the copy of the replaced save that the
        // question promises.
        if (auto done = saves::restore(restore->backup.save, *path, *library / "backups", saves::Clock::now())) {
            succeed(fmt::format("Restored the copy of {}.", restore->backup.name));
        } else {
            fail(done.error().text());
        }
    }
    // Reached after success and failure alike, because a deletion that fails partway may still
    // have changed the folder.
    refresh_saves();
}

}  // namespace zvk_launcher::app
