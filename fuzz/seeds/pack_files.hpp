/*
 * Builds a pack folder as a list of names and bytes, which callers pass to folder() to make a
 * seed. The manifest comes from the caller's spec and shaders.ron from a ShaderList; the other
 * files are short fixed texts.
 */
#pragma once
// A pack folder with something in every part, for the seeds of the pack
// targets.
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/pack_writer.hpp"
#include "zvk_packs/shader_list.hpp"

namespace zvk_fuzz {

// The pack's files, each name under `top` ("" or ending in "/").
inline std::vector<FolderFile> pack_files(const std::string& top, const zvk_testing::PackSpec& spec) {
    // The list is serialised rather than typed out, so shaders.ron keeps to the form that to_text
    // writes.
    zvk_packs::ShaderList shaders;
    // The file below is shaders/water/ripple.wgsl, so this path pairs with it only where case is
    // ignored.
    shaders.materials.push_back({"Water/Ripple.wgsl", {"stadium/water*"}, {"pool?"}});
    // The escape leaves one backslash in the path, while the file below has a slash, so pairing
    // them means treating both separators alike.
    shaders.post.push_back({"post\\grain.wgsl", {1, 2.5f, -0.5f}});
    return {
        text_file(top + "pack.ron", zvk_testing::pack_ron(spec)),
        text_file(top + "textures/textures.txt", "wood.png = stadium/wood.fsh\ninclude more.txt\n"),
        text_file(top + "textures/more.txt", "sky.png = sky.fsh\n"),
        text_file(top + "textures/wood.png", "p"),
        text_file(top + "shaders/shaders.ron", shaders.to_text()),
        text_file(top + "shaders/water/ripple.wgsl", "@fragment fn main() {}"),
        text_file(top + "shaders/post/grain.wgsl", "@fragment fn main() {}"),
        text_file(top + "players/Carwor/Keeper.GLB", "g"),
        text_file(top + "props/ball.glb", "g"),
        text_file(top + "models/deep/tree.glb", "g"),
        text_file(top + "movies/intro.mp4", "m"),
        text_file(top + "screens/main.ron", "()"),
        text_file(top + "hud/score.ron", "()"),
        text_file(top + "looks/england.ron", "(exposure: 1.5)"),
        text_file(top + "stadiums/england/stadium.ron", "()"),
        text_file(top + "fonts.txt", "a = b.ttf\n"),
        text_file(top + "tuning/speed.CLI", "x"),
        text_file(top + "tuning/teams/Carwor/fast.cli", "x"),
        text_file(top + "disc/stadium/england/x.fsh", "x"),
        text_file(top + "readme.txt", "r"),
        text_file(top + ".hidden", "h"),
    };
}

}  // namespace zvk_fuzz
