/*
 * Resolves console names to table rows and keeps each row's current values for two sides. The
 * constructor turns the table into a map of exact names, a list of patterns and a value slot per
 * row; a row's position in the table is the key that ties these and the log together. Both running
 * a line and reading a value go through the same lookup. Scripts are fed line by line into the
 * single-entry runner, which parses all arguments before it writes anything.
 */
#include "zvk_sim/console.hpp"

#include <variant>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"
#include "zvk_sim/console_args.hpp"

namespace zvk_sim::console {

namespace {

// Empty parts are kept: "a..b" gives "a", "", "b", and an empty name gives one empty part. A
// pattern's "?" can therefore match nothing between two dots.
std::vector<std::string> split_parts(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        parts.emplace_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Arguments beyond the declared types reuse the last one, so a row with three types reads its
// fourth argument as the third type. The empty check must come first, since back() needs an
// element.
Ty type_of_argument(const Def& def, std::size_t k) {
    if (def.types.empty()) return Ty::Word;
    return k < def.types.size() ? def.types[k] : def.types.back();
}

// Integers are held as doubles, exact up to a magnitude of 2^53. The text types cannot fail, so
// only Int, Float and Bool can reject an argument.
std::optional<Value> parse_as(Ty ty, const std::string& text) {
    switch (ty) {
        case Ty::Int:
            if (auto v = parse_int(text)) return Value::number(static_cast<double>(*v));
            return std::nullopt;
        case Ty::Float:
            if (auto v = parse_float(text)) return Value::number(*v);
            return std::nullopt;
        case Ty::Bool:
            if (auto v = parse_bool(text)) return Value::number(*v ? 1.0 : 0.0);
            return std::nullopt;
        case Ty::Word:
        case Ty::Str:
        case Ty::Enum:
            return Value::word(text);
    }
    return std::nullopt;
}

}  // namespace

std::string_view ty_name(Ty ty) {
    switch (ty) {
        case Ty::Int: return "Int";
        case Ty::Float: return "Float";
        case Ty::Bool: return "Bool";
        case Ty::Word: return "Word";
        case Ty::Str: return "Str";
        case Ty::Enum: return "Enum";
    }
    return "Word";
}

std::string Error::text() const {
    if (kind == Kind::UnknownEntry) return fmt::format("unknown console entry {}", name);
    return fmt::format("{}: {} is not a {}", name, zvk_core::debug_str(argument), ty_name(ty));
}

Console::Console() {
    const auto rows = table();
    values.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Def& def = rows[i];
        std::string lower = zvk_core::ascii_lower(def.name);
        std::vector<std::string> parts = split_parts(lower);
        bool pattern = false;
        // Only a part that is exactly "?" makes a pattern; a question mark inside a longer part is
        // an ordinary character.
        for (const auto& p : parts) pattern = pattern || p == "?";
        if (pattern) patterns.push_back({std::move(parts), i});
        else names.emplace(std::move(lower), i);
        // Every row pushes exactly one entry, logged or not, because values is indexed by table
        // position.
        if (def.logged) values.push_back({});
        else values.push_back({std::vector<Value>{Value::number(def.defaults[0])}, std::vector<Value>{Value::number(def.defaults[1])}});
    }
}

std::optional<std::size_t> Console::index(std::string_view name) const {
    const std::string lower = zvk_core::ascii_lower(name);
    // Exact names are tried before patterns, so a concrete row takes precedence over a pattern
    // that also fits. Among patterns the first in table order wins.
    if (auto it = names.find(lower); it != names.end()) return it->second;
    const std::vector<std::string> parts = split_parts(lower);
    for (const Pattern& p : patterns) {
        if (p.parts.size() != parts.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < parts.size() && match; ++k) match = p.parts[k] == "?" || p.parts[k] == parts[k];
        if (match) return p.index;
    }
    return std::nullopt;
}

// The span views the stored vector, so a later run on the same row can leave it dangling; copy the
// values if they must outlive that.
std::span<const Value> Console::args(std::string_view name, bool side) const {
    const auto i = index(name);
    if (!i) return {};
    return values[*i][side ? 1 : 0];
}

zvk_core::Result<void, Error> Console::run(std::string_view name, std::string_view arguments) {
    const auto found = index(name);
    if (!found) return zvk_core::fail(Error{Error::Kind::UnknownEntry, std::string(name), {}, Ty::Word});
    const std::size_t i = *found;
    const Def& def = table()[i];
    const std::vector<std::string> words = split_arguments(arguments);
    // This return comes before parsing and logging, so even arguments of the wrong type succeed
    // and leave no trace.
    if (def.scope == Scope::Ignored) return {};
    const std::size_t side = team != 0 ? 1 : 0;
    // A line without arguments never clears or resets stored values. It is recorded only for a
    // logged row that declares no types.
    if (words.empty()) {
        if (def.logged && def.types.empty()) log.push_back({i, side, {}});
        return {};
    }
    // Parsing fills a local list first, so a failure at a later argument leaves both the stored
    // values and the log as they were.
    std::vector<Value> parsed;
    parsed.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        const Ty ty = type_of_argument(def, k);
        auto v = parse_as(ty, words[k]);
        if (!v) return zvk_core::fail(Error{Error::Kind::BadArgument, std::string(def.name), words[k], ty});
        parsed.push_back(std::move(*v));
    }
    // The log takes a copy, so this must precede the moves below. The side recorded is the current
    // team's even for a shared row.
    if (def.logged) log.push_back({i, side, parsed});
    if (def.scope == Scope::Team) {
        values[i][side] = std::move(parsed);
    } else {
        // Side 0 is copied before side 1 takes the list by move; in the opposite order side 0
        // would receive a moved-from vector.
        values[i][0] = parsed;
        values[i][1] = std::move(parsed);
    }
    return {};
}

std::vector<Error> Console::run_script(std::span<const std::uint8_t> text) {
    std::vector<Error> errors;
    auto parsed = zvk_formats::text_defs::parse(zvk_formats::text_defs::Kind::Cli, text);
    if (!parsed) return errors;  // the console dialect never fails
    const auto* lines = std::get_if<std::vector<zvk_formats::text_defs::CliLine>>(&*parsed);
    if (lines == nullptr) return errors;
    for (const auto& line : *lines) {
        auto r = run(line.name, line.args ? std::string_view(*line.args) : std::string_view());
        if (!r) errors.push_back(std::move(r.error()));
    }
    return errors;
}

// Text in first place gives none even if a number follows; last_number skips text instead. For "x
// 2" this returns none and last_number returns 2.
std::optional<double> Console::first_number(std::string_view name, std::size_t side) const {
    const auto list = args(name, side != 0);
    if (list.empty() || list.front().is_text) return std::nullopt;
    return list.front().num;
}

std::optional<double> Console::last_number(std::string_view name, std::size_t side) const {
    const auto list = args(name, side != 0);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!it->is_text) return it->num;
    return std::nullopt;
}

}  // namespace zvk_sim::console
