/*
 * Turns a submitted JSON body into a Submission, or into a list of problems. One Checker is passed
 * along the whole check: its readers fetch a field, add a line to the shared problem list when it
 * breaks a rule, and return an empty value so that the check can go on. Rules that span fields or
 * need a pattern are tested in check_submission itself. The Submission is handed out only if the
 * list is still empty at the end.
 */
#include "zvk_store/submission.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_store {
namespace {

using nlohmann::json;

struct Checker {
    const Settings& settings;
    std::vector<std::string> problems;

    // A null counts as missing, so an optional field may be null without a problem. The limit
    // counts bytes, not characters: a name in a non-Latin script reaches it sooner. After a
    // problem the result is empty, never a shortened text.
    std::string text(const json& object, const char* key, std::uint32_t limit, bool required) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (required) problems.push_back(fmt::format("\"{}\" is missing.", key));
            return {};
        }
        if (!it->is_string()) {
            problems.push_back(fmt::format("\"{}\" is not text.", key));
            return {};
        }
        auto value = it->get<std::string>();
        if (value.size() > limit) {
            problems.push_back(fmt::format("\"{}\" is longer than {} bytes.", key, limit));
            return {};
        }
        return value;
    }

    // One bad entry drops the whole list and ends the loop, so a list adds at most one problem
    // however many of its entries are wrong. A missing or null list is simply empty.
    std::vector<std::string> texts(const json& object, const char* key, std::uint32_t count, std::uint32_t limit) {
        std::vector<std::string> out;
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return out;
        if (!it->is_array() || it->size() > count) {
            problems.push_back(fmt::format("\"{}\" is not a list of at most {} texts.", key, count));
            return out;
        }
        for (const auto& item : *it) {
            if (!item.is_string() || item.get<std::string>().size() > limit) {
                problems.push_back(fmt::format("\"{}\" holds an entry that is not a text of at most {} bytes.", key, limit));
                return {};
            }
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    // Missing and null both read as false; a text such as "true" is a problem, not a yes.
    bool flag(const json& object, const char* key) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return false;
        if (!it->is_boolean()) {
            problems.push_back(fmt::format("\"{}\" is not true or false.", key));
            return false;
        }
        return it->get<bool>();
    }
};

bool is_hex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

bool allowed_link(const std::string& link) {
    if (link.starts_with("https://")) return true;
    if (link.size() < 17) return false;
    const std::string_view head(link.data(), 16);
    return (head == "http://127.0.0.1" || head == "http://localhost") && (link[16] == ':' || link[16] == '/');
}

zvk_core::Result<Submission, std::vector<std::string>> check_submission(const json& body, const Settings& settings) {
    Checker c{settings, {}};
    Submission s;
    // The only early return: without an object there are no fields to look up, so this problem
    // stands alone.
    if (!body.is_object()) return zvk_core::fail(std::vector<std::string>{"The submission is not a JSON object."});
    // Read here but used only at the end, where an empty one gives way to the manifest's
    // description.
    const std::string description = c.text(body, "description", settings.max_description, false);

    auto manifest = body.find("manifest");
    if (manifest == body.end() || !manifest->is_object()) {
        c.problems.push_back("\"manifest\" is not an object.");
    } else {
        auto& m = s.manifest;
        const auto& mv = *manifest;
        m.conflicts = c.texts(mv, "conflicts", settings.max_list, 100);
        m.requires_ = c.texts(mv, "requires", settings.max_list, 200);
        auto declaration = mv.find("declaration");
        if (declaration == mv.end() || declaration->is_null()) {
            c.problems.push_back("The pack has no statement of where it comes from (\"declaration\").");
        } else if (!declaration->is_object()) {
            c.problems.push_back("\"declaration\" is not an object.");
        } else {
            zvk_packs::Declaration d;
            d.credits = c.text(*declaration, "credits", settings.max_description, false);
            d.licence = c.text(*declaration, "licence", settings.max_note, false);
            d.own_work = c.flag(*declaration, "own_work");
            d.recipes = c.flag(*declaration, "recipes");
            // missing() yields at most one reason here, and the declaration is stored even then;
            // the recorded problem keeps the manifest from being returned.
            if (auto missing = d.missing()) c.problems.push_back(fmt::format("The pack's statement: {}.", *missing));
            m.declaration = d;
        }
        m.description = c.text(mv, "description", settings.max_description, false);
        m.engine = c.text(mv, "engine", 100, false);
        m.id = c.text(mv, "id", 100, true);
        // "Visual" assigns nothing and leaves m.kind at its default, so a change of that default
        // would change what "Visual" means here.
        const std::string kind = c.text(mv, "kind", 16, true);
        if (kind == "Gameplay")
            m.kind = zvk_packs::Kind::Gameplay;
        else if (kind != "Visual")
            c.problems.push_back("\"kind\" is neither Visual nor Gameplay.");
        m.name = c.text(mv, "name", settings.max_name, true);
        m.version = c.text(mv, "version", 64, true);
        if (!m.id.empty() || !m.version.empty() || !m.name.empty()) {
            // validate() reads the manifest's fields, so it has to run after they are filled. It
            // gives a single error, so this step adds at most one problem.
            if (auto ok = m.validate(); !ok) c.problems.push_back(ok.error().text());
        }
        for (const auto& other : m.conflicts)
            if (!zvk_packs::valid_id(other))
                c.problems.push_back(fmt::format("conflict {} is not a pack id.", zvk_core::debug_str(other)));
    }

    s.screenshots = c.texts(body, "screenshots", 5, settings.max_link);
    // Stricter than the pack's own link: allowed_link is not used, so a loopback http address is
    // refused for a screenshot.
    for (const auto& shot : s.screenshots)
        if (!shot.starts_with("https://"))
            c.problems.push_back(fmt::format("screenshot {} is not an https:// link.", zvk_core::debug_str(shot)));

    s.sha256 = c.text(body, "sha256", 64, true);
    if (!s.sha256.empty() && !is_hex64(s.sha256)) c.problems.push_back("\"sha256\" is not 64 hexadecimal characters.");
    // Runs after the hexadecimal test, which takes both cases, so that equal digests compare equal
    // as text: 'A' becomes 'a', digits stay.
    for (auto& ch : s.sha256)
        if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');

    auto size = body.find("size");
    // The signed test must come before the unsigned read, since -5 read as unsigned would be a
    // huge number. A fraction such as 1.5 is neither integer kind and is refused. The upper bound
    // keeps the size within a signed 64-bit integer.
    if (size == body.end() || !(size->is_number_unsigned() || size->is_number_integer()) ||
        (size->is_number_integer() && size->get<std::int64_t>() <= 0) || size->get<std::uint64_t>() > INT64_MAX) {
        c.problems.push_back("\"size\" is not a whole number of bytes above 0.");
    } else {
        s.size = size->get<std::uint64_t>();
    }

    s.url = c.text(body, "url", settings.max_link, true);
    if (!s.url.empty() && !allowed_link(s.url))
        c.problems.push_back(fmt::format("{}: only https:// links are downloaded", s.url));

    if (!c.problems.empty()) return zvk_core::fail(std::move(c.problems));
    s.description = description.empty() ? s.manifest.description : description;
    return s;
}

}  // namespace zvk_store
