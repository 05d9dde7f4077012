/*
 * Draws a row for each game movie and asks the disk every frame whether the pack holds a
 * replacement, so no separate list can go stale. The rows just note which movie was clicked; the
 * removal or the adding follows once the list is drawn, reports in the status and has the editor
 * scan the pack again.
 */
#include "zvk_studio/packs/movies.hpp"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_packs/authoring.hpp"
#include "zvk_studio/packs/feedback.hpp"
#include "zvk_studio/packs/slot_folder.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// "{movie}.mp4" in the movies folder, for a movie name that is itself one
// plain part.
std::optional<fs::path> movie_file(const fs::path& root, const std::string& movie) {
    if (!child_of(root, movie)) return std::nullopt;
    // Appended as text rather than set as an extension, so a dot in the name survives: "a.b" gives
    // "a.b.mp4".
    return root / (movie + ".mp4");
}

}  // namespace

std::string movie_line(const std::string& movie, std::uint64_t bytes) {
    // 12,600,000 bytes read as "13 MB", and 400,000 as "0 MB".
    return fmt::format("{}.mp4 ({:.0f} MB)", movie, static_cast<double>(bytes) / 1e6);
}

void movies(gui::Context& context, PackEditor& editor, const fs::path& pack_folder) {
    wrapped_label(context, "An MP4 named as the game's movie plays in its place (the remastered movies' setting on).");
    const fs::path root = pack_folder / "movies";
    // Asked for in the list, carried out after it.
    std::optional<std::string> add, take_out;
    scroll_area(context, "movies scroll", [&] {
        gui::grid(context, {.id = "movies", .columns = 3, .striped = true}, [&] {
            for (const std::string& movie : editor.game_movies) {
                const auto file = movie_file(root, movie);
                if (!file) continue;
                // The buttons carry the same labels in every row; the movie's name in the scope
                // tells them apart.
                gui::IdScope scope("movie", movie);
                gui::label(context, movie);
                std::error_code ec;
                if (fs::is_regular_file(*file, ec)) {
                    const std::uintmax_t size = fs::file_size(*file, ec);
                    // A size that cannot be read shows as 0 MB instead of throwing.
                    gui::label(context, movie_line(movie, ec ? 0 : size));
                    if (gui::button(context, "Take it out").clicked) take_out = movie;
                } else {
                    // Fills the middle column so that the button stays in the third.
                    gui::label(context, "");
                    if (gui::button(context, "Add an MP4...").clicked) add = movie;
                }
                gui::end_row(context);
            }
        });
    });

    if (take_out) {
        if (const auto file = movie_file(root, *take_out)) {
            // A link is removed itself, never what it points at.
            std::error_code ec;
            // A file that has vanished since the row was drawn is no error to fs::remove, so the
            // status then reports success.
            fs::remove(*file, ec);
            editor.status = ec ? ec.message() : fmt::format("{}: the game's again.", *take_out);
            editor.refresh();
        }
    } else if (add) {
        // A cancelled picker leaves the status and the last scan as they were.
        if (const auto picked = context.picker().pick_file({.filters = {{"MP4", {"mp4"}}}})) {
            auto added = zvk_packs::authoring::add_file(pack_folder, fmt::format("movies/{}.mp4", *add), *picked);
            editor.status =
                added ? fmt::format("{} plays in place of {}.", added->string(), *add) : added.error().text();
        }
        editor.refresh();
    }
}

}  // namespace zvk_studio::packs
