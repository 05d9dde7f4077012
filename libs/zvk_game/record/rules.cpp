#include "zvk_game/record/rules.hpp"

#include "zvk_core/files.hpp"

namespace zvk_game::record {
namespace {

// A rules file is a short list; anything far larger is not one.
constexpr std::uint64_t kMaxRulesBytes = 16u << 20;

}  // namespace

Rules rules_of(const zvk_packs::Stack& stack) {
    Rules out;
    for (auto pack = stack.packs.rbegin(); pack != stack.packs.rend(); ++pack) {
        if (pack->manifest.kind == zvk_packs::Kind::Gameplay) out.emplace_back(pack->manifest.id, pack->manifest.version);
    }
    return out;
}

Rules read_rules(const std::filesystem::path& card_file) {
    auto bytes = zvk_core::read_regular_file(rules_path(card_file), kMaxRulesBytes);
    if (!bytes) return {};
    auto rules = parse_rules(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return rules ? std::move(*rules) : Rules{};
}

}  // namespace zvk_game::record
