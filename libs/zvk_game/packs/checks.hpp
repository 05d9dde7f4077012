#pragma once
// The pack check a pack author runs before sharing a pack: the pack
// library's own findings, then everything the game would do with the
// pack's files tried as the game does it.

#include <filesystem>
#include <string>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/pack.hpp"

namespace zvk_game::packs {

using Findings = std::vector<zvk_packs::Finding>;

// Opens the pack, prints the header, the findings and "ok" or "not ok" on
// standard output; true for "ok". The error is a folder that does not open
// as a pack, in the pack library's words.
zvk_core::Result<bool, std::string> check(const std::filesystem::path& folder, const zvk_assets::vfs::Vfs* game_data);

// Every finding, in the order of the checks; never fails. Without game
// data the models are not imported.
Findings findings(const zvk_packs::Pack& pack, const zvk_assets::vfs::Vfs* game_data);

// The pack's models imported against the game's own models of their names.
Findings model_findings(const zvk_packs::Pack& pack, const zvk_assets::vfs::Vfs& game_data);

// "{count} {slot}" per slot kind (the text before the first "/"), in byte
// order, joined with ", "; "nothing the remaster reads" for no files.
std::string slot_counts(const std::vector<std::string>& files);

}  // namespace zvk_game::packs
