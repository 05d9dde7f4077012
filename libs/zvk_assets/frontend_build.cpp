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
    out.reserve(list.size() - from);
    for (std::size_t j = from; j < list.size(); ++j) out.push_back(list[j].id);
    return out;
}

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
    for (const char* ext : {"fsh", "wpe", "fpm", "fas"})
        for (std::string& path : fs.with_extension(ext)) {
            auto key = zvk_core::ascii_lower(file_part(path));
            r.by_file[std::move(key)].push_back(std::move(path));
        }

    // Every list first, so that each table is sized once.
    std::vector<Listed> listed;
    std::size_t total = 0;
    for (std::size_t number = 0; number < scripts.size(); ++number) {
        auto vso = zvk_formats::vso::Vso::parse(scripts[number]);
        if (!vso) continue;
        auto list = vso->resources();
        if (!list) continue;
        total += list->size();
        listed.push_back({number, vso->header_word, std::move(*list)});
    }
    r.paths.reserve(total);
    r.kinds.reserve(total);
    r.choices.reserve(total);
    r.found.reserve(total);
    r.script_choices.reserve(total);

    for (const Listed& script : listed) {
        const auto number = static_cast<std::uint32_t>(script.number);
        const auto& list = script.resources;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& res = list[i];
            std::string_view package = res.name, name = res.second;
            std::uint32_t kind = kind_of(res.carried);
            const ScriptKey sk{script.key, res.id};
            if (res.choices) {
                const auto& entries = res.choices->entries;
                Alternatives alt{number, res.choices->selector, {}};
                for (const auto& c : entries) {
                    Found f = resolve(fs, r.folders, r.by_file, c.name, c.second, c.value);
                    f.name = zvk_core::ascii_lower(c.second);
                    alt.found.push_back(std::move(f));
                }
                r.alternatives[sk] = std::move(alt);
                if (runner) {
                    const auto k = runner(number, res.choices->selector);
                    if (k && *k < entries.size()) {
                        (*r.chosen)[sk] = *k;
                        package = entries[*k].name;
                        name = entries[*k].second;
                        kind = entries[*k].value;
                    }
                }
            }
            const auto [own, new_key] = r.script_choices.try_emplace(sk);
            if (new_key) own->second = columns(list, i);
            if (const auto [first, new_id] = r.choices.try_emplace(res.id); new_id)
                first->second = new_key ? own->second : columns(list, i);
            r.kinds.try_emplace(res.id, kind);

            // Only the first of a key pair, and the first found of an id, are kept.
            const bool keep_found = !r.found.contains(sk), keep_path = !r.paths.contains(res.id);
            if (!keep_found && !keep_path) continue;
            Found f = resolve(fs, r.folders, r.by_file, package, name, kind);
            f.name = zvk_core::ascii_lower(name);
            if (f.path && keep_path) {
                r.paths.emplace(res.id, *f.path);
                if (f.candidates.size() >= 2) r.candidates.emplace(res.id, f.candidates);
            }
            if (keep_found) r.found.emplace(sk, std::move(f));
        }
    }
    return r;
}

}  // namespace zvk_assets::frontend
