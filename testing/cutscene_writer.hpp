#pragma once
// Writer of synthetic cutscene folders for the tests: the script with its
// CUTSCENE, ROLE and CHARACTER blocks, animation sets with the skeletons
// beside them, trigger lists, and the models the cast draws with; plus the
// "testcs" scene, a goal celebration made up of simple moves.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/btf_writer.hpp"
#include "testing/fas_writer.hpp"
#include "testing/match_texts.hpp"

namespace zvk_testing::cutscene {

// (game-data path, bytes), in writing order.
using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

struct SetFile {
    std::string file;  // name inside the folder, such as "testcs_med.fas"
    fas::Set set;
    std::optional<std::vector<std::uint8_t>> skeleton;  // written beside it as .skl
};

struct Folder {
    std::string name;  // lower case
    std::vector<CsBlock> script;
    std::vector<SetFile> sets;
    std::vector<std::pair<std::string, btf::Btf>> triggers;  // file name inside the folder, list
};

// The folder's files under root/cs/{name}/.
Files write(const Folder& folder);

// A ROLE block and a CHARACTER block.
CsBlock role(const std::string& character, const std::string& anim);
CsBlock character(const std::string& label, TextFields entries);

// One clip of `frames` at 24 fps moving bone 0 in a straight line from
// `from` to `to` (world units) while turning bone 1 about y by `turn` radians.
fas::Anim moving(const std::string& name, std::uint32_t frames, std::array<float, 3> from, std::array<float, 3> to,
                 float turn, std::uint32_t bones);

// A trigger list for a clip.
btf::List triggers(const std::string& clip, std::vector<std::pair<std::string, std::vector<float>>> named);

// Skeletons: bones in a chain, bone 1 one unit above bone 0.
std::vector<std::uint8_t> chain_skeleton(const std::vector<std::string>& names);

// A model without a skeleton (a small box of quads) and its texture bank;
// `stem` names both files.
Files prop_model(const std::string& folder, const std::string& stem);
// Every player slot of a team in teams/{team}/, on the face model's skeleton.
Files team_models(const std::string& team);
// A cutscene model: root/csmodels/{name}/{name}.fpm, a prop.
Files csmodel(const std::string& name);

// "testcs": a camera with CS_CAM_LENS_35 and no cut, the first team's
// scorer and a team-mate, the other team's keeper and beater, the Lobbet
// riding a bone, a trophy whose model the data lacks, a slow-motion
// stretch and a few cues. Teams first; its models, the Lobbet's included.
Folder testcs();
Files testcs_files();

// "feintro", the front end's intro: 4 s of a camera sweeping past the first
// chasers of both teams, slowed to half speed from 1 s to 1.5 s (4.5 s
// played), with the subtitle "Intro" shown at 0.5 s and hidden at 3 s.
Folder feintro();

}  // namespace zvk_testing::cutscene
