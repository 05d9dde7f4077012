#pragma once
// The layout store: the screen layouts of every enabled pack merged into one
// layout per layer, and the one screens folder (the save target) that the
// studio's screen editor saves into. Changed files are found by their
// modification times, so an unchanged store costs only folder listings.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "zvk_frontend/crops/file.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_packs {
struct Stack;
}
namespace zvk_vrell::frontend {
class FrontEnd;
}
namespace zvk_frontend::disc {
class Disc;
}

namespace zvk_frontend::layouts {

// Names the save target's screens folder itself; the other packs' layouts
// are then not used.
inline constexpr const char* ZVK_SCREEN_PACK = "ZVK_SCREEN_PACK";

inline constexpr const char* kNoSaveTarget =
    "no pack is on to save into: turn one on, or make one, in the Packs mode";

struct StoreError {
    std::string message;
    std::string text() const { return message; }
};

// One screens folder as read: each layout file's name, its modification
// time when read, and its layout.
struct Folder {
    std::filesystem::path dir;
    std::unordered_map<std::string, std::pair<std::optional<std::filesystem::file_time_type>, LayerLayout>> files;
};

// The save target: ZVK_SCREEN_PACK, else the topmost pack's `screens`
// folder, else `screens` in the top pack (made by the first save), else none.
std::optional<std::filesystem::path> default_pack();
std::optional<std::filesystem::path> default_pack(const zvk_packs::Stack& stack);
// The other packs' screens folders, bottom pack first, without the save target.
std::vector<std::filesystem::path> lower_packs(const std::optional<std::filesystem::path>& save);
std::vector<std::filesystem::path> lower_packs(const zvk_packs::Stack& stack,
                                               const std::optional<std::filesystem::path>& save);

// Over: the merged layout of both, an upper object layout or an addition of
// the same name winning whole; either may be null.
LayerLayout merge(const LayerLayout* base, const LayerLayout* over);

struct Layouts {
    std::vector<LayerLayout> layers;  // one per layer key, in key order
    std::vector<Folder> lower;        // bottom pack first
    // The modification time of each crops folder's "crops.ron" (lower
    // folders, then the save target), empty where it can't be had.
    std::vector<std::optional<std::filesystem::file_time_type>> crop_stamps;
    crops::CropMap crops;  // of all crops folders, a later folder's crop winning
    std::optional<std::filesystem::path> save_to;  // the save target
    std::optional<Folder> own;                     // present exactly with `save_to`
    std::optional<std::chrono::steady_clock::time_point> last_read;

    // A store over `save_to` alone, read.
    static Layouts create(std::optional<std::filesystem::path> save_to);
    // The game's store: `default_pack` over its `lower_packs`.
    static Layouts create_default();

    // Replaces the lower folders, then reads.
    Layouts& with_lower(const std::vector<std::filesystem::path>& dirs);
    // Re-reads changed layout files and the crops; true when either changed.
    bool read();
    // `read` at most every half second.
    bool refresh();
    // The lower folders' layouts of one layer merged, their pack pictures
    // pointed at each folder's own images.
    std::optional<LayerLayout> lower_layer(std::uint32_t key) const;
    void merge_all();
    // Writes into the save target what differs from the lower packs, or
    // removes the layer's file when nothing does: the path written or
    // removed, none when there was nothing to remove.
    tl::expected<std::optional<std::filesystem::path>, StoreError> save(const LayerLayout& layout);
    // Re-reads every crops file when any of their times changed; true then.
    bool read_crops();
    // Writes into the save target the crops of `map` that the lower packs
    // lack or hold differently, then re-reads: the crops file's path.
    tl::expected<std::filesystem::path, StoreError> save_crops(const crops::CropMap& map);
    // `apply_layers` with the merged layouts, `images_dir` and the crops.
    void apply(zvk_vrell::frontend::FrontEnd& host, disc::Disc& disc) const;
    // `images` in the save target; empty without one.
    std::filesystem::path images_dir() const;
};

}  // namespace zvk_frontend::layouts
