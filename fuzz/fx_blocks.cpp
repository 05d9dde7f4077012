// Effect definition blocks: a .gro text for the group table, then an effect
// block text read against it and its descriptors resolved.
#include "fuzz/input.hpp"
#include "zvk_formats/text_defs.hpp"
#include "zvk_game/fx/blocks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace td = zvk_formats::text_defs;
    const auto [gro, pot] = zvk_fuzz::split({data, size});
    zvk_game::fx::GroupTable groups;
    zvk_game::fx::add_groups(groups, gro);
    auto parsed = td::parse(td::Kind::Pot, pot);
    if (!parsed) return 0;
    zvk_game::fx::Definitions defs;
    zvk_game::fx::read_blocks("fuzz.pot", std::get<std::vector<td::FxBlock>>(*parsed), groups, defs);
    (void)zvk_game::fx::resolve(defs);
    return 0;
}
