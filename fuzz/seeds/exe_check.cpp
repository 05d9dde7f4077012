/*
 * Builds three seeds: a plain game executable, the same image with one more section, and a buffer
 * that is zero but for four bytes.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/exe_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_exe_check() {
    namespace exe = zvk_testing::exe;
    const exe::Game game{.load_sets = {{.slot = 0, .name = "MenuTextures", .entries = {{"a", "b"}}}},
                         .cards = exe::card_table()};
    auto wrapped = exe::game_image(game);
    wrapped.sections.push_back({.name = "stxt", .virtual_address = 0x700000, .data = {1, 2, 3}});
    std::vector<std::uint8_t> far(4096, 0);
    // A DOS header keeps the offset of the PE header at byte 60. These bytes read as 0xFFFFFFF0,
    // far past the 4096 here, and adding 16 wraps 32 bits to 0.
    far[60] = 0xF0, far[61] = 0xFF, far[62] = 0xFF, far[63] = 0xFF;
    std::vector<Seed> out;
    out.push_back(seed("game", exe::game_exe(game)));
    out.push_back(seed("wrapped", exe::write(wrapped)));
    out.push_back(seed("far_header", far));
    return out;
}

}  // namespace zvk_fuzz
