#include "zvk_game/record/rules.hpp"

namespace zvk_game::record {

Rules rules_of(const zvk_packs::Stack& stack) {
    Rules out;
    for (auto pack = stack.packs.rbegin(); pack != stack.packs.rend(); ++pack) {
        if (pack->manifest.kind == zvk_packs::Kind::Gameplay) out.emplace_back(pack->manifest.id, pack->manifest.version);
    }
    return out;
}

}  // namespace zvk_game::record
