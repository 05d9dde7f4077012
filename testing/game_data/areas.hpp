#pragma once
// The areas of the synthetic game data, one file each.

#include <string>
#include <vector>

#include "testing/game_data/sink.hpp"
#include "testing/sound_data_writer.hpp"

namespace zvk_testing::game_data {

// The "sum_fe" stadium, the front end's backdrop: the models of
// write_stadium_models with the stands, its sky's render stages, its match
// script's goal scale and height, two wavy banners on the stand behind the
// +x hoops, and the normal hoop with their texture banks.
void write_stadium(Sink& sink);

// A stadium's models in its gfx folder `gfx` (ending in "/"): the marked
// pitch and the sky dome, and with `stands` the moat, the tiered stands
// with their crowd and the hoops' poles (at the goal scale 1 and height 20).
void write_stadium_models(Sink& sink, const std::string& gfx, bool stands);

// The stadium england's own models: the striped and marked pitch, a
// moat, tiered stands with their crowd (also alone as the crowd box), the
// hoops' poles and a sky dome.
void write_england(Sink& sink);

// The stadium england dressed for a match: its models (write_england),
// the water's scrolling stage, lights and two wavy flags; seven riders a
// team, England's on the medium skeleton, France's on the small one; the
// balls; the animation sets "med_common" and "sma_common" with the common
// skeletons beside them; and the pack "packs/test.scenery" whose folder
// "stadiums/england" holds "stadium.ron" and the glTF scenery
// "STADIUM.glb", "a.glb" and "b.glb".
void write_arena(Sink& sink);

// Which common skeleton a team's models are on: the medium one as a copy
// beside each model, or the small one as one "sma_common.skl" in the
// team's folder (so its players take the "sma_common" set).
enum class Skeleton { Medium, Small };

// Seven riders of a team on the skeleton's size (the seeker a still model
// without one when asked), with the banks of the team's kit, the keeper's
// kit, the face and the broom.
void write_players(Sink& sink, const std::string& team, bool still_seeker, Skeleton skeleton = Skeleton::Medium);

// The balls: the stitched Lobbet, the iron Rammet and the winged Whisket
// with its skeleton and its flutter clip in "root/Anims/whisketanims.fas".
void write_balls(Sink& sink);

// The training challenges: the teams Carrow and Vask, the stadium chal_01
// with its pass ring texture, the hoop sets hoopchal and hooptarg, and the
// match folders cpass (passing, kind 1) and cbnb (the beaters, kind 4).
void write_challenge(Sink& sink);

// The front end's scripts, flow, screen list and string tables (US and
// French), and the old executable "ZVK.exe" with its load-set and card
// tables.
void write_frontend(Sink& sink);

// The front end's packs: "packs/test.frontend" with remastered title
// pictures ("textures/textures.txt": one of other proportions, one broken),
// a "fonts.txt" of DejaVu faces and a "screens" folder (layouts, "images/"
// with numbered variants, "crops.ron") whose title layout hides the crest;
// "packs/test.screens" with layouts of its own below it; the gameplay pack
// "packs/test.rules"; and the profiles "fe-packs.ron" (the two front-end
// packs on, the rules off) and "fe-rules.ron" (all three on) at the top.
void write_fe_packs(Sink& sink);

// The backdrop's pack scenery: "packs/test.frontend/stadiums/sum_fe" with a
// glTF striped pitch ("stadium.glb") and crowded stand ("stands.glb") and
// its "stadium.ron" (hoops and flags on, the sky grown by 1.5).
void write_fe_scenery(Sink& sink);

// The layer "model.vso" of the front end's 3-D objects: a camera, a model,
// a puppet on the menu's clip set and a card album request, with their
// models and pictures.
void write_fe_models(Sink& sink);

// The cutscenes "testcs" (with its Lobbet model) and "feintro" in root/cs/.
void write_cutscenes(Sink& sink);

// A short movie of the old format where the front end asks for its intro,
// and "movies/tools.tgq": six pictures of 64 x 48 over a stereo sound stream.
void write_movies(Sink& sink);
// The exhibition's cup movie, "movies/cup.tgq": 250 pictures of 192 x 144.
void write_live_game(Sink& sink);

// The skinned model "root/csmodels/testbot/testbot.fpm" with its skeleton
// and textures, and its animation set "root/Anims/testbot.fas" (SPIN, WAVE,
// WALK) for the model viewer and the shot tool.
void write_viewer(Sink& sink);
// The small Audio/ tree of the test writers (the banks "sfx" and "crowd" in
// "Audio/banks.dat" with their table "Audio/cats/banks.fat", two category
// maps, the scores "Intl" and "FE"), and the English speech data
// "Audio/English/dat.dat" with its table "Audio/English/fat/dat.fat": the
// entry "Chal\CS.dat" with its bank "Audio/English/hdr/Chal/CS.hdr" (the
// cutscenes' speech) and the clips of the speech banks.
void write_audio(Sink& sink);

// The speech banks of the commentators "ZQ" and "XQ" and of the front end's
// "Chal" under "Audio/English/hdr/", with the match and front-end event
// files under "Audio/SpchCmn/"; it gives their clips' entries of the English
// speech data.
std::vector<sound_data::SpeechFile> write_speech_banks(Sink& sink);

// What a match is set up from: the console scripts, the teams England and
// France with their scripts and formation motions, the stadium england's
// scripts, height map and spline files, the front end's height map, and the
// ordinary match folder "skyhp".
void write_match(Sink& sink);

// England's "teamdescription.txt", which names its special move's cutscene.
void write_team_descriptions(Sink& sink);

// The match effects: texture groups, effect blocks and goal settings in
// the effect folders of "sum_fe" and "hoopnorm".
void write_effects(Sink& sink);

// Every texture the built-in HUD scenes name, and each team's bar.
void write_hud(Sink& sink);

}  // namespace zvk_testing::game_data
