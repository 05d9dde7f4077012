/*
 * Fills the resource tables from the scripts in two passes. The first parses the scripts and
 * gathers their ids and (script key, id) pairs, from which the first occurrence of each is worked
 * out. The second walks the same resources in the same order, applies the runner's choice,
 * searches for the file and appends to plain arrays, which become the sorted tables at the end.
 * Script order matters: for the tables keyed by id alone, an earlier script takes precedence over
 * a later one.
 */
#include <algorithm>
#include <cstring>

#include "zvk_assets/frontend.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/vso.hpp"

namespace zvk_assets::frontend {
namespace {

std::string_view file_part(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint32_t kind_of(const std::array<std::uint8_t, 4>& bytes) {
    std::uint32_t kind = 0;
    std::memcpy(&kind, bytes.data(), 4);  // little-endian in the file, as on every target
    return kind;
}

// The ids of a script's resources from `from` to its last: the resource's
// choice columns.
std::vector<std::uint32_t> columns(const std::vector<zvk_formats::vso::Resource>& list, std::size_t from) {
    std::vector<std::uint32_t> out;
    // `from` must not exceed the list's size, or this subtraction wraps around.
    out.reserve(list.size() - from);
    for (std::size_t j = from; j < list.size(); ++j) out.push_back(list[j].id);
    return out;
}

// Which entries of a list of keys are the first of their key, and a number
// for each entry's key, counting the distinct keys.
struct KeyGroups {
    // `first` and `group` are indexed by position in the original list, not in sorted order.
    std::vector<bool> first;
    std::vector<std::size_t> group;
    std::size_t count = 0;
};

// Sorting by key and then position puts the earliest entry of each key at the head of its run.
// Keys {7, 5, 7} sort to (5, 1), (7, 0), (7, 2), which gives first = {true, true, false}, group =
// {1, 0, 1} and count = 2.
template <class K>
KeyGroups group_keys(const std::vector<K>& keys) {
    std::vector<std::pair<K, std::size_t>> order(keys.size());  // a key and where it is, sorted by both
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = {keys[i], i};
    std::sort(order.begin(), order.end());
    KeyGroups out{std::vector<bool>(keys.size()), std::vector<std::size_t>(keys.size()), 0};
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (n == 0 || order[n - 1].first != order[n].first) {
            out.first[order[n].second] = true;
            ++out.count;
        }
        out.group[order[n].second] = out.count - 1;
    }
    return out;
}

// A readable script kept between the passes. `number` is stored because skipped scripts leave
// gaps, so the place in this list is not the position that the runner expects.
struct Listed {
    std::size_t number = 0;  // the script's position
    std::uint32_t key = 0;
    std::vector<zvk_formats::vso::Resource> resources;
};

}  // namespace

Resources Resources::build_in(const vfs::Vfs& fs, std::span<const std::vector<std::uint8_t>> scripts,
                              const LoaderRunner& runner,
                              const std::map<std::string, std::vector<std::string>>& folders) {
    Resources r;
    r.folders = Folders(folders.begin(), folders.end());
    // Fonts are absent from the index because resolve builds their path directly.
    for (const char* ext : {"fsh", "wpe", "fpm", "fas"})
        for (std::string& path : fs.with_extension(ext)) {
            // The key must be made before the path is moved into the index.
            auto key = zvk_core::ascii_lower(file_part(path));
            r.by_file[std::move(key)].push_back(std::move(path));
        }

    // Every list first: which resource is the first of its id and of its key
    // pair is known before the tables are filled, so that each is filled as
    // one array.
    std::vector<Listed> listed;
    std::vector<std::uint32_t> ids;
    std::vector<ScriptKey> keys;
    for (std::size_t number = 0; number < scripts.size(); ++number) {
        auto vso = zvk_formats::vso::Vso::parse(scripts[number]);
        if (!vso) continue;
        auto list = vso->resources();
        if (!list) continue;
        for (const auto& res : *list) {
            ids.push_back(res.id);
            keys.emplace_back(vso->header_word, res.id);
        }
        listed.push_back({number, vso->header_word, std::move(*list)});
    }
    const KeyGroups by_id = group_keys(ids), by_key = group_keys(keys);

    std::vector<std::pair<std::uint32_t, std::string>> paths;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kinds;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> choices;
    std::vector<std::pair<std::uint32_t, std::vector<Candidate>>> candidates;
    std::vector<std::pair<ScriptKey, Found>> found;
    std::vector<std::pair<ScriptKey, std::vector<std::uint32_t>>> script_choices;
    // One flag for each distinct id, set once a path for it has been found.
    std::vector<bool> has_path(by_id.count);
    paths.reserve(by_id.count);
    kinds.reserve(by_id.count);
    choices.reserve(by_id.count);
    found.reserve(by_key.count);
    script_choices.reserve(by_key.count);
    std::size_t seq = 0;
    for (const Listed& script : listed) {
        const auto number = static_cast<std::uint32_t>(script.number);
        const auto& list = script.resources;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Counts resources in the order in which `ids` and `keys` were filled, so it indexes
            // both groupings. It has to advance for every resource, including those skipped
            // further down.
            const std::size_t at = seq++;
            const auto& res = list[i];
            // These views point into `listed`, which is not changed during this pass.
            std::string_view package = res.name, name = res.second;
            std::uint32_t kind = kind_of(res.carried);
            const ScriptKey sk{script.key, res.id};
            if (res.choices) {
                const auto& entries = res.choices->entries;
                Alternatives alt{number, res.choices->selector, {}};
                for (const auto& c : entries) {
                    // Every alternative is resolved now, whatever the runner answers, so a later
                    // change of choice needs no new search.
                    Found f = resolve(fs, r.folders, r.by_file, c.name, c.second, c.value);
                    f.name = zvk_core::ascii_lower(c.second);
                    alt.found.push_back(std::move(f));
                }
                r.alternatives[sk] = std::move(alt);
                if (runner) {
                    const auto k = runner(number, res.choices->selector);
                    // The answer is unsigned, so a script's -1 arrives as 0xFFFFFFFF and fails the
                    // range check; the resource then keeps its own package, name and kind.
                    if (k && *k < entries.size()) {
                        (*r.chosen)[sk] = *k;
                        package = entries[*k].name;
                        name = entries[*k].second;
                        kind = entries[*k].value;
                    }
                }
            }
            const bool first_key = by_key.first[at], first_id = by_id.first[at];
            // The columns run from this resource to the end of its script: in a script listing 1,
            // 2, 3, resource 2 gets {2, 3}.
            if (first_key) script_choices.emplace_back(sk, columns(list, i));
            if (first_id) {
                choices.emplace_back(res.id, first_key ? script_choices.back().second : columns(list, i));
                kinds.emplace_back(res.id, kind);
            }

            // Only the first of a key pair, and the first found of an id, are kept.
            const bool keep_path = !has_path[by_id.group[at]];
            // Skips the file search when its result would be stored nowhere. An id without a path
            // is still searched for in later scripts until one of them yields a file.
            if (!first_key && !keep_path) continue;
            Found f = resolve(fs, r.folders, r.by_file, package, name, kind);
            // Set even when no file was found, since path_in_script compares this name with a path
            // found by id.
            f.name = zvk_core::ascii_lower(name);
            // `f` is copied from here and moved only afterwards, into `found`. The candidates come
            // from the same resource as the path, so the two agree.
            if (f.path && keep_path) {
                has_path[by_id.group[at]] = true;
                paths.emplace_back(res.id, *f.path);
                if (f.candidates.size() >= 2) candidates.emplace_back(res.id, f.candidates);
            }
            if (first_key) found.emplace_back(sk, std::move(f));
        }
    }
    // The occurrence flags let each key into its array only once, so the tables have no duplicates
    // to settle.
    r.paths = ById<std::string>(std::move(paths));
    r.kinds = ById<std::uint32_t>(std::move(kinds));
    r.choices = ById<std::vector<std::uint32_t>>(std::move(choices));
    r.candidates = ById<std::vector<Candidate>>(std::move(candidates));
    r.found = ByScript<Found>(std::move(found));
    r.script_choices = ByScript<std::vector<std::uint32_t>>(std::move(script_choices));
    return r;
}

}  // namespace zvk_assets::frontend
