#pragma once
// Pack folders and profiles for tests, written as the pack library's text
// forms say: "pack.ron" with a `Pack(...)` record and "profile.ron" with a
// `Profile(...)` record.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

struct PackSpec {
    std::string id{};
    std::string name = "Test pack";
    std::string version = "1.0.0";
    std::string kind = "Visual";  // or "Gameplay"
    std::string engine{};
    std::vector<std::string> requires_{};
    std::vector<std::string> conflicts{};
};

// The "pack.ron" text of `spec`.
std::string pack_ron(const PackSpec& spec);

// Makes `dir` and writes its "pack.ron"; returns `dir`.
std::filesystem::path write_pack(const std::filesystem::path& dir, const PackSpec& spec);

// Writes `text` at `relative` under `dir`, making the folders; returns the file.
std::filesystem::path write_file(const std::filesystem::path& dir, const std::string& relative,
                                 const std::string& text = "x");

struct ProfileSpec {
    std::optional<std::string> data{};
    std::optional<std::string> packs_dir{};
    std::vector<std::pair<std::string, bool>> packs{};  // id, enabled; top first
};

// The files of a pack's stadium folder: each name of `models` (".glb" in
// any letter case) the sample binary glTF model, then "stadium.ron" with
// `config` when given; each its name in the folder and its bytes.
std::vector<std::pair<std::string, std::string>> scenery_files(const std::vector<std::string>& models,
                                                                const std::optional<std::string>& config);

// `scenery_files` written into `folder`, making it; returns `folder`.
std::filesystem::path write_scenery(const std::filesystem::path& folder, const std::vector<std::string>& models,
                                    const std::optional<std::string>& config = std::nullopt);

// A pack folder ("test.untidy", Gameplay) that the pack check finds fault
// with everywhere: a part the remaster does not read; a model of a team
// player with a joint no bone has and an untextured material, and one of a
// model the game lacks; a font list naming a missing file; a texture list
// with a missing PNG; three failing tuning scripts, two in "tuning" and one
// in its team folder; a shader list naming a missing, an unreadable (not
// UTF-8) and an invalid shader; a look that does not read; "hud/Match.ron",
// a scene in the wrong letter case, beside a "hud/match.ron" that does not
// read; and stadium folders with "stadium.glb", with only another glTF file,
// with none, besides a plain file in "stadiums". Returns `dir`.
std::filesystem::path write_untidy_pack(const std::filesystem::path& dir);

// The "profile.ron" text of `spec`.
std::string profile_ron(const ProfileSpec& spec);

}  // namespace zvk_testing
