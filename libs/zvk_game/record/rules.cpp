/*
 * Collects the gameplay packs of a stack as pairs and converts such lists to and from the text of
 * the rules file. Parsing reports what is wrong, while reading from disk turns any failure into an
 * empty list, so a caller of read_rules cannot tell a missing file from a bad one.
 */
#include "zvk_game/record/rules.hpp"

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/files.hpp"

namespace zvk_game::record {
namespace {

// A rules file is a short list; anything far larger is not one.
constexpr std::uint64_t kMaxRulesBytes = 16u << 20;

}  // namespace

Rules rules_of(const zvk_packs::Stack& stack) {
    Rules out;
    // Walked backwards because the list starts with the top pack and the result starts with the
    // bottom one.
    for (auto pack = stack.packs.rbegin(); pack != stack.packs.rend(); ++pack) {
        if (pack->manifest.kind == zvk_packs::Kind::Gameplay) out.emplace_back(pack->manifest.id, pack->manifest.version);
    }
    return out;
}

std::filesystem::path rules_path(const std::filesystem::path& card_file) {
    std::filesystem::path out = card_file;
    // Appended to the whole file name, so an extension stays: "card.bin" gives
    // "card.bin.remaster.ron".
    out.replace_filename(card_file.filename().string() + ".remaster.ron");
    return out;
}

zvk_core::Result<Rules, std::string> parse_rules(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return tl::make_unexpected(doc.error().text());
    auto rec = ron::Record::open(doc->value, "SaveRules");
    if (!rec) return tl::make_unexpected(rec.error().text());
    auto field = rec->find("rules");
    if (!field) return tl::make_unexpected(field.error().text());
    Rules out;
    // A record without the field is valid and means no rules.
    if (!*field) return out;
    auto items = ron::as_list(**field, "a list of (id, version) pairs");
    if (!items) return tl::make_unexpected(items.error().text());
    for (const ron::Value& item : **items) {
        auto pair = ron::as_tuple(item, 2, "an (id, version) pair");
        // One bad item fails the whole text; the pairs read so far are not returned.
        if (!pair) return tl::make_unexpected(pair.error().text());
        auto id = ron::as_string((**pair)[0]);
        if (!id) return tl::make_unexpected(id.error().text());
        auto version = ron::as_string((**pair)[1]);
        if (!version) return tl::make_unexpected(version.error().text());
        out.emplace_back(std::move(*id), std::move(*version));
    }
    return out;
}

zvk_core::Result<std::string, std::string> rules_text(const Rules& rules) {
    std::vector<ron::Value> items;
    items.reserve(rules.size());
    for (const auto& [id, version] : rules)
        items.push_back(ron::Value::tuple({ron::Value::of_string(id), ron::Value::of_string(version)}));
    auto text = ron::write_pretty(ron::Value::record("SaveRules", {{"rules", ron::Value::list(std::move(items))}}));
    if (!text) return tl::make_unexpected(text.error().text());
    return *text + "\n";
}

Rules read_rules(const std::filesystem::path& card_file) {
    // The size limit keeps a huge file from being loaded whole.
    auto bytes = zvk_core::read_regular_file(rules_path(card_file), kMaxRulesBytes);
    if (!bytes) return {};
    auto rules = parse_rules(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return rules ? std::move(*rules) : Rules{};
}

}  // namespace zvk_game::record
