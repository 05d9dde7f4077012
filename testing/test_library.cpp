/*
 * Builds a pack library on disk whose files overlap in several ways, and states the findings its
 * profile should give. `write_test_library` writes five pack folders, then files into the three
 * stacked ones, then the profile, and returns the paths. `expected_findings` builds its messages
 * from those paths and from ids and versions repeated as text, so a change to a pack or to the
 * profile has to be mirrored there.
 */
#include "testing/test_library.hpp"

#include "testing/pack_writer.hpp"

namespace zvk_packs_testing {

using zvk_testing::write_file;
using zvk_testing::write_pack;

TestLibrary write_test_library(const std::filesystem::path& root) {
    TestLibrary lib;
    lib.packs = root / "packs";
    lib.alpha = write_pack(lib.packs / "a-alpha",
                           {.id = "alpha.one", .requires_ = {"beta.two", "delta.four", "gamma.missing"}});
    lib.beta = write_pack(lib.packs / "b-beta", {.id = "beta.two", .kind = "Gameplay", .conflicts = {"alpha.one"}});
    lib.gamma = write_pack(lib.packs / "c-gamma", {.id = "gamma.three", .kind = "Gameplay", .engine = ">=0.2"});
    // Takes beta's id again in a folder that sorts after `b-beta`. Its path is not kept, so
    // `expected_findings` spells out the folder name itself.
    write_pack(lib.packs / "d-dup", {.id = "beta.two"});
    write_pack(lib.packs / "e-off", {.id = "delta.four"});

    for (const auto& dir : {lib.alpha, lib.beta, lib.gamma})
        write_file(dir, "disc/root/file.txt");
    write_file(lib.alpha, "hud/scene.ron", "alpha");
    write_file(lib.beta, "hud/scene.ron", "beta");
    write_file(lib.gamma, "hud/low/scene.ron", "gamma");
    write_file(lib.alpha, "looks/brackmoor_summer.ron");
    // A plain file in alpha where beta, below it, has a folder of the same name; `screens` has it
    // the other way round, with the file in the lowest pack.
    write_file(lib.alpha, "stadiums/x", "a file");
    write_file(lib.beta, "stadiums/x/stadium.ron");
    write_file(lib.beta, "stadiums/y/stadium.ron");
    write_file(lib.alpha, "fonts.txt");
    write_file(lib.gamma, "fonts.txt");
    write_file(lib.beta, "textures/textures.txt");
    write_file(lib.beta, "screens/main.ron");
    write_file(lib.gamma, "screens", "not a folder");
    write_file(lib.alpha, "tuning/visual.cli");  // a visual pack's scripts never count
    write_file(lib.beta, "tuning/b.cli");
    write_file(lib.beta, "tuning/a.CLI");
    write_file(lib.beta, "tuning/notes.txt");
    write_file(lib.beta, "tuning/teams/CarWor/k.cli");
    write_file(lib.gamma, "tuning/g.cli");
    write_file(lib.gamma, "tuning/Teams/carwor/z.cli");  // "Teams" must be exact
    // The folder's case differs between beta and gamma, while the file name matches.
    write_file(lib.beta, "Players/carwor/keeper.glb");
    write_file(lib.gamma, "players/carwor/keeper.glb");
    write_file(lib.gamma, "players/carwor/seeker.glb");

    // `ghost.pack` and `nowhere.off` both have no folder, but only the first is on, and only it
    // appears among the findings. Being off also makes `delta.four` an unmet need of alpha.
    lib.profile = write_file(root, "profile.ron",
                             zvk_testing::profile_ron({.packs_dir = "packs",
                                                       .packs = {{"alpha.one", true},
                                                                 {"ghost.pack", true},
                                                                 {"beta.two", true},
                                                                 {"gamma.three", true},
                                                                 {"delta.four", false},
                                                                 {"nowhere.off", false}}}));
    return lib;
}

std::vector<std::string> expected_findings(const TestLibrary& lib) {
    return {
        (lib.packs / "d-dup").string() + ": id beta.two is " + lib.beta.string() + "'s already",
        "ghost.pack: listed in the profile but not installed",
        "alpha.one needs delta.four, which is not on",
        "alpha.one needs gamma.missing, which is not on",
        "beta.two conflicts with alpha.one, which is on",
        "gamma.three is made for remaster >=0.2, this is 0.1.4",
    };
}

}  // namespace zvk_packs_testing
