/*
 * Builds an ordered list of places to look for the executable and pulls two tables out of it, the
 * load sets and the card table. Both lookups run the same search and differ only in the reader and
 * the message wording they pass in. Finding nothing is not fatal: the caller gets an empty vector
 * or an empty optional, and standard error says what the session has to do without.
 */
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace zvk_frontend::session {
namespace {

// A candidate names a file from outside: a device or a huge file must not
// hold up start-up.
constexpr std::uint64_t kMaxExe = 64ull << 20;

// Order decides: the first file the reader accepts ends the search, and the notes gathered on
// earlier candidates are dropped unprinted.
template <class Reader>
auto first_accepted(std::span<const std::filesystem::path> candidates, Reader reader, std::string_view what,
                    std::string_view without) -> decltype(reader(std::span<const std::uint8_t>{})) {
    std::vector<std::string> notes;
    for (const auto& path : candidates) {
        auto bytes = zvk_core::read_regular_file(path, kMaxExe);
        // A path that gives no bytes leaves no note; only a file that was read and then rejected
        // does.
        if (!bytes) continue;
        auto table = reader(*bytes);
        if (table) return table;
        notes.push_back(fmt::format("{}: {}", path.string(), table.error().text()));
    }
    fmt::print(stderr, "no {} (give a decrypted ZVK.exe with --exe); {}\n", what, without);
    for (const auto& note : notes) fmt::print(stderr, "  {}\n", note);
    // The error is blank because the details are already printed; both callers test only for
    // success.
    return tl::unexpected(zvk_formats::util::Error{});
}

}  // namespace

std::vector<std::filesystem::path> exe_candidates(const std::optional<std::filesystem::path>& given,
                                                  const std::filesystem::path& data_folder) {
    std::vector<std::filesystem::path> out;
    if (given) out.push_back(*given);
    if (const char* env = std::getenv("ZVK_EXE")) out.emplace_back(env);
    out.push_back(data_folder / "ZVK.exe");
    out.push_back(std::filesystem::path("analysis") / "ZVK.exe");
    return out;
}

std::vector<zvk_formats::flow::LoadSet> loadset_table(std::span<const std::filesystem::path> candidates) {
    auto table = first_accepted(
        candidates, [](std::span<const std::uint8_t> b) { return zvk_formats::flow::loadset_table(b); },
        "load-set table", "resources go by folder names");
    return table ? std::move(*table) : std::vector<zvk_formats::flow::LoadSet>{};
}

std::optional<zvk_formats::exe::CardTable> card_numbers(std::span<const std::filesystem::path> candidates) {
    auto table = first_accepted(
        candidates, [](std::span<const std::uint8_t> b) { return zvk_formats::exe::card_numbers(b); },
        "card table", "the handheld link packets hold no cards");
    if (!table) return std::nullopt;
    return *table;
}

}  // namespace zvk_frontend::session
