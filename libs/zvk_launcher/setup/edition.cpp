/*
 * Reads an edition list line by line into one Edition, choosing by the first word of a line
 * whether it names the edition, an executable digest or a file digest. Digests are stored in lower
 * case and file names normalised, so later lookups can compare plain strings. The languages are
 * derived from those normalised names, and the shipped list goes through the same parser as any
 * other text.
 */
#include "zvk_launcher/setup/edition.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "zvk_core/text.hpp"
#include "zvk_launcher/main.hpp"
#include "zvk_launcher/setup/names.hpp"

namespace zvk_launcher::setup {

namespace {

// The text before the first blank and the text after it.
std::optional<std::pair<std::string_view, std::string_view>> split_blank(std::string_view text) {
    // Splits at a space, not a tab. Further spaces stay at the front of the second part, so
    // callers trim it.
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, blank), text.substr(blank + 1)};
}

bool is_digest(std::string_view word) {
    return word.size() == 64 && std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

Result<Edition> Edition::parse(std::string_view text) {
    Edition edition;
    std::size_t number = 0;
    for (std::string_view line : zvk_core::lines(text)) {
        ++number;
        // The comment is cut before trimming, so a line holding just a comment becomes empty and
        // is skipped. A file name therefore cannot contain `#`.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = zvk_core::trim_white_space(line);
        if (line.empty()) continue;
        // Captures by reference, so it reports the trimmed line; the number also counts blank and
        // comment lines.
        const auto bad = [&] { return failure(fmt::format("line {}: {}", number, line)); };
        const auto words = split_blank(line);
        if (!words) return bad();
        const auto [word, rest] = *words;
        if (word == "exe") {
            const auto kind = split_blank(rest);
            if (!kind) return bad();
            std::string digest = zvk_core::ascii_lower(zvk_core::trim_white_space(kind->second));
            if (kind->first == "retail")
                edition.retail.push_back(std::move(digest));
            else if (kind->first == "unwrapped")
                edition.unwrapped.push_back(std::move(digest));
            else
                return bad();
        } else if (word == "edition") {
            const auto named = split_blank(rest);
            if (!named) return bad();
            // A later `edition` line replaces the id and name but keeps the digests gathered so
            // far.
            edition.id = std::string(named->first);
            edition.name = std::string(zvk_core::trim_white_space(named->second));
        } else if (is_digest(word)) {
            // Names that normalise alike share one entry, and the later digest wins.
            edition.files[normalize(zvk_core::trim_white_space(rest))] = zvk_core::ascii_lower(word);
        } else {
            return bad();
        }
    }
    if (edition.id.empty()) return failure("no `edition` line");
    return edition;
}

std::vector<std::string> Edition::languages() const {
    std::vector<std::string> out;
    for (const auto& [name, digest] : files) {
        // The map is sorted by name, which gives the order of the result.
        if (!name.ends_with("/dat.dat")) continue;
        auto language = speech_language(name);
        if (language && std::find(out.begin(), out.end(), *language) == out.end()) out.push_back(std::move(*language));
    }
    return out;
}

std::vector<Edition> shipped() {
    auto edition = Edition::parse(shipped_text());
    // The line after the loop setup dereferences the result, so `fail` must not return.
    if (!edition) fail(fmt::format("the shipped lists read: {}", edition.error().text()));
    std::vector<Edition> out;
    out.push_back(std::move(*edition));
    return out;
}

}  // namespace zvk_launcher::setup
