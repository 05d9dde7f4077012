#pragma once
// The pack workbench's document: the pack under edit in its own folder, the
// working copy of its manifest that the side panel edits, what the last scan
// found in it, the game's names for the content tabs, the installed packs
// and the state of the build worker. Everything runs on the GUI thread but
// the build, which hands its outcome over through `build_slot`.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_studio/packs/build_slot.hpp"
#include "zvk_studio/packs/shown.hpp"
#include "zvk_studio/packs/views.hpp"

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::packs {

// The new-pack form while its window is open.
struct NewPack {
    std::string id;
    std::string name;
    bool in_library = true;  // made in the library's packs folder, else in a picked one
};

// One pack of the library, as the side panel lists it.
struct InstalledPack {
    std::string name;
    std::string id;
    std::filesystem::path folder;
};

enum class Tab { Contents, Textures, Models, Shaders, Tuning, Stadiums, Movies, Build };

// The models tab's own state.
struct ModelsTab {
    std::string filter;
    std::optional<std::string> selected;
};

// The three texts stand for lists: split at ",", pieces trimmed, empty
// pieces dropped, the rest kept in order.
std::vector<std::string> list(std::string_view text);

struct PackEditor {
    std::optional<zvk_packs::Pack> pack;  // its folder and manifest as on disk
    zvk_packs::Manifest manifest;          // the working copy
    std::string authors;
    std::string requires_;  // shown as "Needs"
    std::string conflicts;  // shown as "Not with"
    std::vector<zvk_packs::Finding> findings;
    std::vector<std::string> slots;
    std::vector<std::string> game_textures;
    std::string texture_filter;
    std::optional<std::string> selected_texture;
    std::map<std::string, std::filesystem::path> pack_textures;
    std::optional<Shown> game_picture;  // of the selected texture
    std::optional<Shown> pack_picture;  // its replacement; dropped on every open
    std::vector<std::string> game_movies;
    std::vector<std::string> game_stadiums;
    std::string build_folder;
    std::shared_ptr<BuildSlot> build_slot;  // present while a build runs
    std::optional<BuildOutcome> build_result;
    std::optional<NewPack> new_pack;
    std::vector<std::string> game_models;
    ModelsTab models_tab;
    tuning::TuningView tuning;
    shaders::ShadersView shaders;
    std::vector<InstalledPack> installed_packs;
    std::string status;
    const zvk_assets::vfs::Vfs* vfs = nullptr;  // the game data, lent for the studio's life
    float models_preview_number = 30.0f;
    bool textures_flag = false;
    bool models_flag = false;
    Tab tab = Tab::Contents;

    // The game's name lists are gathered here once; the library is read;
    // `folder`, when given, is opened.
    static PackEditor create(const zvk_assets::vfs::Vfs& vfs,
                             const std::optional<std::filesystem::path>& folder = std::nullopt);

    // Makes the pack in `folder` the pack under edit; a folder that does
    // not open leaves everything but the status as it was.
    void open(const std::filesystem::path& folder);
    // Writes the tuning script, the shader source and the manifest, each
    // only when it differs from disk; the outcome is in the status.
    void save();
    bool dirty() const;
    // The manifest as it would be saved.
    zvk_packs::Manifest edited() const;
    // Scans the open pack again: findings, slots, texture list.
    void refresh();
    // (packs folder, profile path) of the player's pack library.
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> library() const;
    // Whether the pack under edit lives in the library's packs folder.
    bool installed() const;
    void read_installed();
    // Puts the pack under edit first and on in the player's profile.
    zvk_core::Result<void, std::string> turn_on() const;
};

// Whether two paths name the same folder, part by part, ignoring "." parts
// and a trailing separator.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zvk_studio::packs
