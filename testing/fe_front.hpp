#pragma once
// A small synthetic front end, as the bytes of its files: a flow graph with
// three screens in a group (and one node without a screen), a screen list
// whose first two screens share one layer, a string index and table, a
// script that builds the data store and one script per layer. `files` lays
// it out under the names the front end's files carry, so that larger
// synthetic front ends can grow from this one.
//
// Title: a text and two sprites; accept leaves by exit 0 (to Menu).
// Menu: a three-entry menu (its chosen entry lit when asked); accept
// leaves by the exit of the chosen entry (0 and 1 to Title, 2 to Options).
// Options: back returns to the group "Main" at once (its first node,
// Title). Title and Menu report their pre-transition and ready-to-exit from
// those handlers. The layer "bg" of Title and Menu counts its frames in the
// data-store entry "FrameCount".

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::fe_front {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kReadyEntry = 0xB301029B;

// A data-store entry the data script makes.
struct StoreEntry {
    std::uint32_t hash = 0;
    std::uint32_t type = 0;
    std::uint32_t count = 1;
    std::uint32_t size = 4;
};

struct Options {
    // Plain sprites added to the menu layer, for the frame's cost.
    std::size_t extra_sprites = 0;
    // Resources of the title's pictures and text (0: none, so nothing is
    // drawn for it): the first sprite stretched over the whole screen, the
    // second a 128-unit square above the middle, the text's font.
    std::uint32_t title_backdrop = 0;
    std::uint32_t title_crest = 0;
    std::uint32_t title_font = 0;
    // The menu's backdrop over the whole screen and the pictures of its
    // three entries, drawn over it in a column (0: none).
    std::uint32_t menu_backdrop = 0;
    std::array<std::uint32_t, 3> menu_pictures{};
    // The font of the menu's entries' labels and the string of each entry's
    // label, written beside its picture (0: no label).
    std::uint32_t menu_font = 0;
    std::array<std::uint32_t, 3> menu_labels{};
    // Whether the menu shows its chosen entry: that entry's picture and
    // label at full colour, the others dimmed.
    bool lit_menu = false;
    // Further functions of the title's and the menu's scripts, as assembly
    // text (an "__Initialise" among them runs when the layer is built).
    std::string title_code{};
    std::string menu_code{};
    // Further chunks of the title's backdrop sprite, handlers among them.
    std::string title_chunks{};
    // Further objects of the layer "bg" that Title and Menu share, as
    // assembly text (a camera there gives both screens a 3-D view).
    std::string bg_objects{};
    // Entries the data script makes besides its own.
    std::vector<StoreEntry> store_entries{};
    // Strings the table holds besides its own ("Press start" 1, "Options" 2).
    std::vector<std::pair<std::uint32_t, std::string>> strings{};
};

struct Front {
    Bytes flow;     // "frontend.flo"
    Bytes screens;  // "Screens.lst"
    Bytes index;    // "INDEX.SDX"
    Bytes table;    // "ENGLISH.STS"
    // In the session's load order; the first holds the data store's exports.
    std::vector<std::pair<std::string, Bytes>> scripts;
    // The load sets the executable's table would name, in its order.
    std::vector<std::string> load_sets;
    std::string start = "Title";

    // Every part under its file name; scripts under "scripts/".
    std::vector<std::pair<std::string, Bytes>> files() const;
    // Writes `files` below `dir`; false when a file cannot be written.
    bool write_to(const std::filesystem::path& dir) const;
};

Front build(const Options& options = {});

// The assembly text of one of the scripts ("data", "bg", "title", "menu",
// "options"), for tests that assemble a changed copy.
std::string source(std::string_view script, const Options& options = {});

// A script's assembly text as its bytes; a text that does not assemble is
// the fixture's own fault, told on standard error before it aborts.
Bytes assembled(const std::string& text);

}  // namespace zvk_testing::fe_front
