/*
 * Turns a profile into RON text and back, and edits its pack list and saved orders in memory.
 * Reading passes from the file's text through a parsed document to the `read_` helpers, which hand
 * their first error upward; only then are relative paths joined to the profile's folder. Writing
 * builds the complete text before it touches the disk. The editing methods change only the object,
 * so a caller must call `write` to keep their result.
 */
#include "zvk_packs/profile.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/library.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/ron_fields.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace fs = std::filesystem;

namespace {

using ron::Value;

// `id` is required, while a missing `enabled` leaves the default of true: `(id: "a.b")` reads as
// {"a.b", true}.
ron::Result<Entry> read_entry(const Value& v) {
    auto rec = ron::Record::open(v, "Entry");
    if (!rec) return tl::unexpected(rec.error());
    Entry e;
    auto ok = ron::first_error({detail::required_string(*rec, "id", e.id), rec->get("enabled", e.enabled)});
    if (!ok) return tl::unexpected(ok.error());
    return e;
}

// One bad entry fails the whole list, so a caller never gets part of it. Ids are neither checked
// for form nor for duplicates here; the editing methods have to cope with both.
ron::Result<std::vector<Entry>> read_entries(const Value& v) {
    auto items = ron::as_list(v, "a list of entries");
    if (!items) return tl::unexpected(items.error());
    std::vector<Entry> entries;
    for (const Value& item : **items) {
        auto e = read_entry(item);
        if (!e) return tl::unexpected(e.error());
        entries.push_back(std::move(*e));
    }
    return entries;
}

// Both fields are required here, unlike the profile's own `packs`, which may be missing.
ron::Result<Loadout> read_loadout(const Value& v) {
    auto rec = ron::Record::open(v, "Loadout");
    if (!rec) return tl::unexpected(rec.error());
    Loadout l;
    if (auto ok = detail::required_string(*rec, "name", l.name); !ok) return tl::unexpected(ok.error());
    auto packs = rec->require("packs");
    if (!packs) return tl::unexpected(packs.error());
    auto entries = read_entries(**packs);
    if (!entries) return tl::unexpected(entries.error());
    l.packs = std::move(*entries);
    return l;
}

ron::Result<Profile> read_profile(const ron::Document& doc) {
    auto rec = ron::Record::open(doc.value, "Profile");
    if (!rec) return tl::unexpected(rec.error());
    // The document's own extension setting decides whether an optional path may be written bare.
    // Without it, `data: "x"` is an error and `data: Some("x")` is needed.
    const bool implicit = doc.extensions.implicit_some;
    Profile p;
    auto ok = ron::first_error({
        detail::optional_string(*rec, "data", implicit, p.data),
        detail::optional_string(*rec, "exe", implicit, p.exe),
        detail::optional_string(*rec, "packs_dir", implicit, p.packs_dir),
    });
    if (!ok) return tl::unexpected(ok.error());
    // There are two layers to check: the result may hold an error, and the pointer inside it is
    // null when the field is absent. An absent list stays empty, which lets `Profile()` read as a
    // default profile.
    auto packs = rec->find("packs");
    if (!packs) return tl::unexpected(packs.error());
    if (*packs) {
        auto entries = read_entries(**packs);
        if (!entries) return tl::unexpected(entries.error());
        p.packs = std::move(*entries);
    }
    auto loadouts = rec->find("loadouts");
    if (!loadouts) return tl::unexpected(loadouts.error());
    if (*loadouts) {
        auto items = ron::as_list(**loadouts, "a list of loadouts");
        if (!items) return tl::unexpected(items.error());
        for (const Value& item : **items) {
            auto l = read_loadout(item);
            if (!l) return tl::unexpected(l.error());
            p.loadouts.push_back(std::move(*l));
        }
    }
    return p;
}

// Writes `enabled` even when it is true, so the file doesn't lean on the reader's default.
Value entries_value(const std::vector<Entry>& entries) {
    std::vector<Value> items;
    for (const Entry& e : entries)
        items.push_back(Value::record("Entry", {{"id", Value::of_string(e.id)}, {"enabled", Value::of_bool(e.enabled)}}));
    return Value::list(std::move(items));
}

// Paths are written as strings, which must be UTF-8.
Result<Value> path_value(const std::optional<fs::path>& path) {
    if (!path) return Value::none();
    const std::string& bytes = path->native();
    // The lossy conversion alters invalid bytes, so any difference means the path could not be
    // read back as the same path. "bad\xff.exe" is refused here.
    if (zvk_core::utf8_lossy(zvk_core::as_bytes(bytes)) != bytes)
        return zvk_core::fail(Error{"path contains invalid UTF-8 characters"});
    return Value::some(Value::of_string(bytes));
}

// Unset and absolute paths stay as they are. The join is not normalised: "../packs" in a profile
// in "/x/lib" becomes "/x/lib/../packs".
void make_usable(std::optional<fs::path>& path, const fs::path& folder) {
    if (path && !path->is_absolute()) path = folder / *path;
}

}  // namespace

std::optional<fs::path> Profile::default_path() {
    auto library = library_dir();
    if (!library) return std::nullopt;
    return *library / "profile.ron";
}

std::optional<fs::path> Profile::packs_folder() const {
    // A set `packs_dir` wins before the library folder is looked up, so it works even where no
    // library folder can be found.
    if (packs_dir) return packs_dir;
    auto library = library_dir();
    if (!library) return std::nullopt;
    return *library / "packs";
}

Result<Profile> Profile::read(const fs::path& path) {
    auto text = detail::read_text(path);
    // This error already starts with the path, so it is passed on as it is. The two below come
    // from code that sees only the text, and get the path added.
    if (!text) return zvk_core::fail(text.error());
    auto doc = ron::parse(*text);
    if (!doc) return zvk_core::fail(detail::path_error(path, doc.error().text()));
    auto profile = read_profile(*doc);
    if (!profile) return zvk_core::fail(detail::path_error(path, profile.error().text()));
    // The joined paths replace those read, so writing the profile again stores them in joined
    // form: "game" read from "/x/lib/profile.ron" is written as "/x/lib/game".
    const fs::path folder = path.parent_path();
    make_usable(profile->data, folder);
    make_usable(profile->exe, folder);
    make_usable(profile->packs_dir, folder);
    return std::move(*profile);
}

Result<std::string> Profile::to_text() const {
    std::vector<ron::Field> fields;
    const std::pair<const char*, const std::optional<fs::path>*> paths[] = {
        {"data", &data}, {"exe", &exe}, {"packs_dir", &packs_dir}};
    for (const auto& [name, path] : paths) {
        auto value = path_value(*path);
        if (!value) return zvk_core::fail(value.error());
        fields.emplace_back(name, std::move(*value));
    }
    fields.emplace_back("packs", entries_value(packs));
    // An empty list is left out of the text. The reader takes a missing `loadouts` as empty, so
    // the round trip still gives an equal profile.
    if (!loadouts.empty()) {
        std::vector<Value> items;
        for (const Loadout& l : loadouts)
            items.push_back(
                Value::record("Loadout", {{"name", Value::of_string(l.name)}, {"packs", entries_value(l.packs)}}));
        fields.emplace_back("loadouts", Value::list(std::move(items)));
    }
    auto text = ron::write_pretty(Value::record("Profile", std::move(fields)));
    if (!text) return zvk_core::fail(Error{text.error().text()});
    return *text + "\n";
}

Result<void> Profile::write(const fs::path& path) const {
    // The text comes first, so a path that can't be written fails before any folder is made or the
    // old file is touched.
    auto text = to_text();
    if (!text) return zvk_core::fail(text.error());
    const fs::path folder = path.parent_path();
    // A bare file name has an empty parent, and then there is no folder to make.
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return zvk_core::fail(detail::path_error(folder, ec.message()));
    }
    if (auto ok = detail::replace_file(path, *text); !ok) return zvk_core::fail(detail::path_error(path, ok.error().text()));
    return {};
}

Installed Profile::installed() const {
    Installed result;
    const auto folder = packs_folder();
    if (!folder) return result;
    std::vector<fs::path> dirs;
    std::error_code ec;
    // The `error_code` forms end the loop instead of throwing, so a packs folder that doesn't
    // exist gives an empty result and no problem.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (archive::working_folder(it->path().filename().string())) continue;
        // This check has its own error code, because a failure stored in `ec` would end the loop.
        // A folder named "pack.ron" doesn't count, while links are followed.
        std::error_code kind;
        if (fs::is_regular_file(it->path() / "pack.ron", kind)) dirs.push_back(it->path());
    }
    // Directory order is unspecified. Sorting by the path's bytes fixes which of two folders with
    // one id wins, and the order of the problems.
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (const fs::path& dir : dirs) {
        auto pack = Pack::open(dir);
        // A pack that fails to open doesn't claim its id, so a later folder can still take it.
        if (!pack) {
            result.problems.push_back(pack.error().text());
            continue;
        }
        // A copy, because the pack is moved into the map in the same call that takes the id as
        // key.
        const std::string id = pack->manifest.id;
        if (auto holder = result.packs.find(id); holder != result.packs.end()) {
            result.problems.push_back(fmt::format("{}: id {} is {}'s already", detail::shown(dir), id,
                                                  detail::shown(holder->second.dir)));
            continue;
        }
        result.packs.emplace(id, std::move(*pack));
    }
    return result;
}

// `id` must not refer to an entry of `packs`, since the erase moves or destroys those strings
// before the insert reads it.
void Profile::put_on_top(const std::string& id) {
    std::erase_if(packs, [&](const Entry& e) { return e.id == id; });
    packs.insert(packs.begin(), Entry{id, true});
}

void Profile::apply_order(const std::vector<Entry>& order) {
    std::vector<Entry> next;
    std::set<std::string_view> taken;
    // `next` is reserved in full, so the views into its ids stay valid.
    next.reserve(order.size() + packs.size());
    for (const Entry& e : order)
        if (!taken.contains(e.id)) {
            next.push_back(e);
            taken.insert(next.back().id);
        }
    // What the order left out goes below it, switched off. With b and new in the list and an order
    // of gone and b, the first loop takes gone and b; this one skips b and adds new.
    for (const Entry& e : packs)
        if (!taken.contains(e.id)) {
            next.push_back(Entry{e.id, false});
            taken.insert(next.back().id);
        }
    packs = std::move(next);
}

bool Profile::use_loadout(const std::string& name) {
    const auto found = std::find_if(loadouts.begin(), loadouts.end(), [&](const Loadout& l) { return l.name == name; });
    if (found == loadouts.end()) return false;
    const std::vector<Entry> order = found->packs;  // a copy: the saved order never changes
    apply_order(order);
    return true;
}

// The list is copied, so later edits to `packs` don't reach the saved order until it is saved
// again.
void Profile::save_loadout(const std::string& name) {
    const auto found = std::find_if(loadouts.begin(), loadouts.end(), [&](const Loadout& l) { return l.name == name; });
    if (found != loadouts.end())
        found->packs = packs;
    else
        loadouts.push_back(Loadout{name, packs});
}

void Profile::remove_loadout(const std::string& name) {
    std::erase_if(loadouts, [&](const Loadout& l) { return l.name == name; });
}

void Profile::set_enabled(const std::string& id, bool enabled) {
    const auto entry = std::find_if(packs.begin(), packs.end(), [&](const Entry& e) { return e.id == id; });
    if (entry != packs.end())
        entry->enabled = enabled;
    else
        packs.insert(packs.begin(), Entry{id, enabled});
}

}  // namespace zvk_packs
