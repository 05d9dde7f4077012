/*
 * Converts between a list of (id, version) pairs and the text of a "SaveRules" record, and loads
 * that record from its place beside a save. read_rules goes through rules_path and parse_rules and
 * drops the error text that parse_rules gives. Nothing here writes the file: rules_text only
 * returns the text.
 */
#include "zvk_packs/save_rules.hpp"

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/files.hpp"
#include "zvk_packs/ron_fields.hpp"

namespace zvk_packs {
namespace {

// A rules file is a short list; anything far larger is not one.
constexpr std::uint64_t kMaxRulesBytes = 16u << 20;

}  // namespace

std::filesystem::path rules_path(const std::filesystem::path& card_file) {
    std::filesystem::path out = card_file;
    // The suffix goes after the whole name, so "a.sav" gives "a.sav.remaster.ron" and saves that
    // differ only in extension keep separate files.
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
    // Only an absent field counts as an empty list; a present one of the wrong shape is an error.
    if (!*field) return Rules{};
    auto rules = detail::id_version_pairs(**field);
    if (!rules) return tl::make_unexpected(rules.error().text());
    return std::move(*rules);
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
    auto bytes = zvk_core::read_regular_file(rules_path(card_file), kMaxRulesBytes);
    if (!bytes) return {};
    // The view borrows `bytes`, which must stay alive until the parse is done.
    auto rules = parse_rules(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return rules ? std::move(*rules) : Rules{};
}

}  // namespace zvk_packs
