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

}  // namespace

Resources Resources::build_in(const vfs::Vfs& fs, std::span<const std::vector<std::uint8_t>> scripts,
                              const LoaderRunner& runner,
                              const std::map<std::string, std::vector<std::string>>& folders) {
    Resources r;
    for (const char* ext : {"fsh", "wpe", "fpm", "fas"})
        for (const std::string& path : fs.with_extension(ext))
            r.by_file[zvk_core::ascii_lower(file_part(path))].push_back(path);

    for (std::size_t number = 0; number < scripts.size(); ++number) {
        auto vso = zvk_formats::vso::Vso::parse(scripts[number]);
        if (!vso) continue;
        auto list = vso->resources();
        if (!list) continue;
        const std::uint32_t key = vso->header_word;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto& res = (*list)[i];
            std::string package = res.name, name = res.second;
            std::uint32_t kind = kind_of(res.carried);
            const ScriptKey sk{key, res.id};
            if (res.choices) {
                const auto& entries = res.choices->entries;
                Alternatives alt{static_cast<std::uint32_t>(number), res.choices->selector, {}};
                for (const auto& c : entries) {
                    Found f = resolve(fs, folders, r.by_file, c.name, c.second, c.value);
                    f.name = zvk_core::ascii_lower(c.second);
                    alt.found.push_back(std::move(f));
                }
                r.alternatives[sk] = std::move(alt);
                if (runner) {
                    const auto k = runner(static_cast<std::uint32_t>(number), res.choices->selector);
                    if (k && *k < entries.size()) {
                        (*r.chosen)[sk] = *k;
                        package = entries[*k].name;
                        name = entries[*k].second;
                        kind = entries[*k].value;
                    }
                }
            }
            const auto ids = [&] {
                std::vector<std::uint32_t> out;
                out.reserve(list->size() - i);
                for (std::size_t j = i; j < list->size(); ++j) out.push_back((*list)[j].id);
                return out;
            };
            if (!r.script_choices.contains(sk)) r.script_choices.emplace(sk, ids());
            if (!r.choices.contains(res.id)) r.choices.emplace(res.id, ids());
            r.kinds.try_emplace(res.id, kind);
            Found f = resolve(fs, folders, r.by_file, package, name, kind);
            f.name = zvk_core::ascii_lower(name);
            if (f.path && !r.paths.contains(res.id)) {
                r.paths[res.id] = *f.path;
                if (f.candidates.size() >= 2) r.candidates[res.id] = f.candidates;
            }
            r.found.try_emplace(sk, std::move(f));
        }
    }
    r.folders = folders;
    return r;
}

}  // namespace zvk_assets::frontend
