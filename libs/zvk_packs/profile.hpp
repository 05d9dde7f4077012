#pragma once
// The player's profile, "profile.ron": which installed packs are on and in
// which order, saved pack orders, and where the old game's files are. The
// three programs share the file; every operation reads or writes it whole
// and nothing is kept between operations.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zvk_packs/error.hpp"
#include "zvk_packs/pack.hpp"

namespace zvk_packs {

struct Entry {
    std::string id;
    bool enabled = true;
    bool operator==(const Entry&) const = default;
};

struct Loadout {
    std::string name;
    std::vector<Entry> packs;
    bool operator==(const Loadout&) const = default;
};

// What `Profile::installed` finds: packs by id, and what went wrong.
struct Installed {
    std::map<std::string, Pack> packs;
    std::vector<std::string> problems;
};

struct Profile {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> exe;
    std::optional<std::filesystem::path> packs_dir;
    std::vector<Entry> packs;  // the first entry is the top pack
    std::vector<Loadout> loadouts;

    // "profile.ron" in the library folder.
    static std::optional<std::filesystem::path> default_path();

    // `packs_dir` when set, else "packs" in the library folder.
    std::optional<std::filesystem::path> packs_folder() const;

    // Reads the file; relative `data`, `exe` and `packs_dir` are taken
    // relative to the profile's own folder. Errors are "{path}: {reason}".
    static Result<Profile> read(const std::filesystem::path& path);

    // Makes the file's folders, then writes the whole profile through
    // "{path}.part" and a rename, so a failed write keeps the old file.
    Result<void> write(const std::filesystem::path& path) const;

    // The file's text, ending in a line feed; fails only for a path that
    // is not UTF-8.
    Result<std::string> to_text() const;

    // Opens every pack folder in the packs folder that holds "pack.ron";
    // of two with one id, the folder whose name sorts first wins.
    Installed installed() const;

    // Removes every entry with `id` and puts one, on, at the front.
    void put_on_top(const std::string& id);

    // The order's entries first, each id at its first place; then the
    // current list's other ids, in their order, switched off. An id of the
    // order need not be installed. Saved orders are compared by exact name.
    void apply_order(const std::vector<Entry>& order);
    // Applies the first saved order of the name; false when there is none.
    bool use_loadout(const std::string& name);
    // Keeps the pack list under the name, in place of the first saved order
    // of that name, else appended.
    void save_loadout(const std::string& name);
    // Removes every saved order of the name.
    void remove_loadout(const std::string& name);

    // Sets the first entry with `id`, which keeps its place; without one,
    // a new entry goes on top, also when it is off.
    void set_enabled(const std::string& id, bool enabled);

    bool operator==(const Profile&) const = default;
};

}  // namespace zvk_packs
