/*
 * Reads the game data into a fresh machine and host in a fixed order: scripts, linking, load-set
 * hashes, strings, languages, and last the script that builds the data store, which needs the
 * linked machine. A script, the string index or the US strings failing to read or parse ends the
 * load with an error text. A language table that fails is skipped, and a failing data store call
 * is only printed.
 */
#include <cstdio>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_formats/languages.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/sts.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace zvk_frontend::session {

zvk_core::Result<std::unique_ptr<Loaded>, std::string> load(const zvk_assets::vfs::Vfs& fs,
                                                            std::span<const zvk_formats::flow::LoadSet> sets) {
    using zvk_core::fail;
    using zvk_formats::flow::name_hash;
    auto out = std::make_unique<Loaded>();
    for (const std::string& path : fs.with_extension("vso")) {
        auto bytes = fs.read(path);
        if (!bytes) return fail(bytes.error().text());
        Bytes copy(bytes->data(), bytes->data() + bytes->size());
        if (auto loaded = out->vm.load(path, copy); !loaded) return fail(fmt::format("{}: {}", path, loaded.error().text()));
        out->script_names.push_back(path);
        // The move empties `copy`, so it has to come after the machine has loaded from it.
        out->scripts.push_back(std::move(copy));
    }
    out->vm.link(out->host);
    out->host.learn_names(out->vm);

    if (!sets.empty()) {
        std::uint64_t size = 0;
        // The list is as long as the highest slot plus one, summed in 64 bits so that a 32-bit
        // maximum would not wrap to 0. Slots 2 and 5 give six entries with 0 in the four gaps;
        // when two sets share a slot, the later one overwrites the earlier.
        for (const auto& s : sets) size = std::max<std::uint64_t>(size, std::uint64_t{s.slot} + 1);
        out->host.load_sets.assign(size, 0);
        for (const auto& s : sets) out->host.load_sets[s.slot] = s.hash;
    }

    auto index_bytes = fs.read("language/INDEX.SDX");
    if (!index_bytes) return fail(index_bytes.error().text());
    auto index = zvk_formats::sts::Sdx::parse(*index_bytes);
    if (!index) return fail(index.error().text());
    auto us_bytes = fs.read("language/US/COMMON.STS");
    if (!us_bytes) return fail(us_bytes.error().text());
    auto us = zvk_formats::sts::Sts::parse(*us_bytes);
    if (!us) return fail(us.error().text());
    // The index entries are passed without a move because each language below needs them again.
    out->host.strings = zvk_vrell::text::Strings::create(index->entries, std::move(*us));

    for (const auto& row : zvk_formats::sts::LANGUAGES) {
        auto bytes = fs.read(fmt::format("language/{}/COMMON.STS", row.folder));
        if (!bytes) continue;
        auto table = zvk_formats::sts::Sts::parse(*bytes);
        if (!table) continue;
        out->host.languages.push_back({name_hash(row.name), std::move(*table), index->entries});
    }

    for (std::size_t i = 0; i < out->script_names.size(); ++i) {
        // The first path that contains the word in any letter case is used, and the loop ends
        // there.
        if (zvk_core::ascii_lower(out->script_names[i]).find("initialisedatastore") == std::string::npos) continue;
        const std::uint32_t all[] = {0xFFFFFFFF};
        const auto script = static_cast<std::uint32_t>(i);
        if (auto r = out->vm.execute(out->host, script, name_hash("CreateDataStore"), all); !r)
            fmt::print(stderr, "CreateDataStore: {}\n", r.error().text());
        if (auto r = out->vm.execute(out->host, script, name_hash("InitialiseDataStore"), {}); !r)
            fmt::print(stderr, "InitialiseDataStore: {}\n", r.error().text());
        break;
    }
    return out;
}

}  // namespace zvk_frontend::session
