/*
 * Turns a pack's manifest text into a Manifest and back, and judges whether its values are
 * acceptable. Reading goes from text to a RON value, then to the struct, then through validation,
 * and the first failure ends it. Writing takes the opposite path but does not validate, so an
 * edited manifest can be written and later refused on reading. The two directions name the fields
 * separately, so a new field has to be added to both.
 */
#include "zvk_packs/manifest.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_packs/ron_fields.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace {

using ron::Value;

ron::Result<Declaration> read_declaration(const Value& v) {
    auto rec = ron::Record::open(v, "Declaration");
    if (!rec) return tl::unexpected(rec.error());
    Declaration d;
    // Asked for separately so that a declaration without this field is refused instead of keeping
    // the default.
    auto own = rec->require("own_work");
    if (!own) return tl::unexpected(own.error());
    // The braced list is evaluated in full, from left to right, before first_error sees it. The
    // fields are therefore all read, and the earliest failure is the one reported.
    auto ok = ron::first_error({
        rec->get("own_work", d.own_work),
        rec->get("recipes", d.recipes),
        rec->get("licence", d.licence),
        rec->get("credits", d.credits),
    });
    if (!ok) return tl::unexpected(ok.error());
    return d;
}

ron::Result<Manifest> read_manifest(const ron::Document& doc) {
    auto rec = ron::Record::open(doc.value, "Pack");
    if (!rec) return tl::unexpected(rec.error());
    // The document's implicit_some extension lets an optional field be written as a plain value
    // instead of Some(...), so the optional reads below need to know of it.
    const bool implicit = doc.extensions.implicit_some;
    Manifest m;
    // The variant is read as an index into the names given below, starting from the default kind.
    // Those names must stay in the order of the Kind enumerators, since the index is cast straight
    // back.
    auto kind = static_cast<std::size_t>(m.kind);
    auto ok = ron::first_error({
        detail::required_string(*rec, "id", m.id),
        detail::required_string(*rec, "name", m.name),
        detail::required_string(*rec, "version", m.version),
        rec->get("authors", m.authors),
        rec->get("description", m.description),
        rec->get_variant("kind", "Kind", {"Visual", "Gameplay"}, kind),
        rec->get("engine", m.engine),
        detail::optional_string(*rec, "source", implicit, m.source),
        rec->get("requires", m.requires_),
        rec->get("conflicts", m.conflicts),
    });
    if (!ok) return tl::unexpected(ok.error());
    m.kind = static_cast<Kind>(kind);
    auto declaration = detail::optional_field(*rec, "declaration", implicit);
    if (!declaration) return tl::unexpected(declaration.error());
    // Two layers: the result says whether reading worked, the optional inside it whether there is
    // a declaration at all.
    if (*declaration) {
        auto d = read_declaration(**declaration);
        if (!d) return tl::unexpected(d.error());
        m.declaration = std::move(*d);
    }
    return m;
}

Value strings(const std::vector<std::string>& texts) {
    std::vector<Value> items;
    for (const auto& t : texts)
        items.push_back(Value::of_string(t));
    return Value::list(std::move(items));
}

// The order here is the order in the written text. An absent source is written as None, whereas an
// absent declaration is left out entirely.
Value to_value(const Manifest& m) {
    std::vector<ron::Field> fields = {
        {"id", Value::of_string(m.id)},
        {"name", Value::of_string(m.name)},
        {"version", Value::of_string(m.version)},
        {"authors", strings(m.authors)},
        {"description", Value::of_string(m.description)},
        {"kind", Value::of_ident(m.kind == Kind::Gameplay ? "Gameplay" : "Visual")},
        {"engine", Value::of_string(m.engine)},
        {"source", m.source ? Value::some(Value::of_string(*m.source)) : Value::none()},
        {"requires", strings(m.requires_)},
        {"conflicts", strings(m.conflicts)},
    };
    if (m.declaration) {
        const Declaration& d = *m.declaration;
        fields.emplace_back("declaration", Value::some(Value::record("Declaration", {
                                                                                       {"own_work", Value::of_bool(d.own_work)},
                                                                                       {"recipes", Value::of_bool(d.recipes)},
                                                                                       {"licence", Value::of_string(d.licence)},
                                                                                       {"credits", Value::of_string(d.credits)},
                                                                                   })));
    }
    return Value::record("Pack", std::move(fields));
}

Error invalid(std::string text) { return Error{std::move(text)}; }

}  // namespace

// Gives the first reason only, the statement before the licence. A licence of nothing but blanks
// counts as none; recipes and credits are not looked at.
std::optional<std::string> Declaration::missing() const {
    if (!own_work) return "the statement that everything in it is the authors' own work is not ticked";
    if (detail::is_blank(licence)) return "no licence";
    return std::nullopt;
}

// The engine requirement starts at the running build: with engine_version 0.1.4 it is ">=0.1.4".
// The id is taken as given, and an unsuitable one shows up only in validate.
Manifest Manifest::make(std::string id, std::string name) {
    Manifest m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.version = "0.1.0";
    m.engine = fmt::format(">={}", engine_version);
    return m;
}

// The errors carry no file path, since only the text is known here.
Result<Manifest> Manifest::parse(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return zvk_core::fail(Error{doc.error().text()});
    auto manifest = read_manifest(*doc);
    if (!manifest) return zvk_core::fail(Error{manifest.error().text()});
    if (auto ok = manifest->validate(); !ok) return zvk_core::fail(ok.error());
    return std::move(*manifest);
}

// A value that cannot be written is treated as a programming error and ends the process, so
// callers have no failure to handle.
std::string Manifest::to_text() const {
    auto text = ron::write_pretty(to_value(*this));
    if (!text) {
        std::fputs("a manifest always serialises\n", stderr);
        std::abort();
    }
    return *text + "\n";
}

// Stops at the first fault, in the order id, name, version, engine. The declaration is not judged
// here, so a manifest with an incomplete one still parses.
Result<void> Manifest::validate() const {
    if (!valid_id(id))
        return zvk_core::fail(invalid(fmt::format(
            "id {} is not author.name (a-z, 0-9, - and _, parts joined by dots)", zvk_core::debug_str(id))));
    if (detail::is_blank(name)) return zvk_core::fail(invalid("no name"));
    if (auto v = semver::Version::parse(version); !v)
        return zvk_core::fail(invalid(fmt::format("version {}: {}", zvk_core::debug_str(version), v.error().text())));
    // A blank engine means no requirement, and fits_engine accepts it for the same reason.
    if (!detail::is_blank(engine)) {
        if (auto r = semver::Requirement::parse(engine); !r)
            return zvk_core::fail(invalid(fmt::format("engine {}: {}", zvk_core::debug_str(engine), r.error().text())));
    }
    return {};
}

bool Manifest::fits_engine() const {
    const auto build = semver::Version::parse(engine_version);
    if (detail::is_blank(engine)) return true;
    const auto requirement = semver::Requirement::parse(engine);
    // A requirement that does not parse counts as not fitting. ">=0.2" against build 0.1.4 gives
    // false.
    return requirement && build && requirement->matches(*build);
}

// Walks the text from dot to dot. For "all.checks" the first dot is at 3, giving "all"; the search
// resumes at 4, finds no further dot and takes "checks" as the last part.
bool valid_id(std::string_view text) {
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        // Without another dot, npos serves as the length, which substr reads as the rest of the
        // text.
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // This one test refuses the empty text, a leading or trailing dot and two dots in a row.
        if (part.empty()) return false;
        for (char c : part)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A single part such as "checks" lacks the author and is refused; more than two parts are
    // allowed.
    return parts >= 2;
}

}  // namespace zvk_packs
