/*
 * Decides which known edition a game folder is and lists how it differs. The required entries are
 * looked up first, and a folder that lacks one is returned at once without hashing. Otherwise the
 * tree is hashed into a map from normalised name to digest, the speech languages are derived from
 * that map, and each edition is scored against it. The winner is then compared file by file to
 * fill the lists of changed, missing and extra files, from which the summary sentence is made.
 */
#include "zvk_launcher/setup/game_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>

#include "zvk_launcher/setup/game_files.hpp"
#include "zvk_launcher/setup/names.hpp"

namespace zvk_launcher::setup {
namespace fs = std::filesystem;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Relies on normalised names: a folder spelled "Locale" on disk arrives here as "locale/".
bool in_locale(const std::string& name) { return name.starts_with("locale/"); }

// matching never exceeds considered; when they are equal, each file held against the folder is
// there with the right digest.
struct Score {
    std::uint64_t matching = 0;
    std::uint64_t considered = 0;
};

// Files of a language the folder lacks, and "locale/" files the folder
// lacks, are not held against it.
Score score(const Edition& edition, const std::map<std::string, std::string>& found,
            const std::vector<std::string>& languages) {
    std::vector<std::string> lacking;
    for (const auto& language : edition.languages())
        if (!contains(languages, language)) lacking.push_back(language);
    Score out;
    for (const auto& [name, digest] : edition.files) {
        const auto language = speech_language(name);
        if (language && contains(lacking, *language)) continue;
        const auto it = found.find(name);
        // Only an absent locale file is passed over. One that is there is counted, so an altered
        // one still lowers the match.
        if (in_locale(name) && it == found.end()) continue;
        ++out.considered;
        if (it != found.end() && it->second == digest) ++out.matching;
    }
    return out;
}

}  // namespace

Result<GameCheck> check_game(const fs::path& folder, Progress& progress, const std::vector<Edition>& editions) {
    GameCheck check;
    check.folder = folder;
    for (const char* name : kRequiredEntries)
        if (!find_entry(folder, name)) check.absent.emplace_back(name);
    // A folder that is not the game's is an answer and not an error, so the caller must look at
    // absent before the other fields.
    if (!check.absent.empty()) return check;

    auto hashed = hash_tree(folder, progress);
    if (!hashed) return tl::unexpected(hashed.error());
    std::map<std::string, std::string> found;
    // If two files normalise to one name, the later one in hash_tree's order replaces the earlier.
    for (auto& file : *hashed) found[file.name] = std::move(file.digest);

    std::vector<std::string> languages;
    for (const auto& [name, digest] : found) {
        // A language is present when its dat.dat is; its other files alone do not make it so. The
        // map is sorted, so the languages come out in name order.
        if (!name.ends_with("/dat.dat")) continue;
        auto language = speech_language(name);
        if (language && !contains(languages, *language)) languages.push_back(std::move(*language));
    }
    // The names in the map have lost their letter case, so the folder is looked up again to show
    // it as on disk, such as "FRENCH". One that is not found gives an empty string.
    const auto audio = find_entry(folder, "Audio");
    for (const auto& language : languages) {
        const auto spelled = audio ? find_entry(*audio, language) : std::nullopt;
        check.speech.push_back(spelled ? lossy(spelled->filename()) : std::string());
    }
    check.bytes = progress.total.load();

    // Points into the caller's list, so the id and name are copied into the result before
    // returning.
    const Edition* chosen = nullptr;
    Score best;
    for (const auto& edition : editions) {
        const Score s = score(edition, found, languages);
        // The >= lets a later edition win a tie: two editions with 10 matches each give the second
        // one.
        if (chosen == nullptr || s.matching >= best.matching) {
            chosen = &edition;
            best = s;
        }
    }
    // Without a single matching digest no edition is named, and every file found is listed as
    // extra.
    if (chosen == nullptr || best.matching == 0) {
        for (const auto& [name, digest] : found) check.extra.push_back(name);
        return check;
    }
    for (const auto& [name, digest] : chosen->files) {
        const auto it = found.find(name);
        if (it != found.end()) {
            if (it->second != digest) check.changed.push_back(name);
            continue;
        }
        // Reached only by files that are absent. Those of an absent language or under "locale/"
        // are excused as in score; the rest are missing.
        const auto language = speech_language(name);
        if (language && !contains(languages, *language)) continue;
        if (in_locale(name)) continue;
        check.missing.push_back(name);
    }
    for (const auto& [name, digest] : found)
        if (!chosen->files.contains(name)) check.extra.push_back(name);
    check.edition = chosen->id;
    check.edition_name = chosen->name;
    check.matching = best.matching;
    // A stray file alone prevents this, although it does not lower the score. A folder without its
    // two French files is still verified, because both counts drop by 2.
    check.verified = best.matching == best.considered && check.extra.empty();
    return check;
}

Result<GameCheck> check_game(const fs::path& folder, Progress& progress) {
    return check_game(folder, progress, shipped());
}

namespace {

std::string joined(const std::vector<std::string>& list) { return fmt::format("{}", fmt::join(list, ", ")); }

}  // namespace

std::string GameCheck::summary() const {
    // The order matters: with absent entries the other fields are empty, and without an edition
    // there is no name to show.
    if (!absent.empty()) return fmt::format("Not the game's files: {} missing.", joined(absent));
    const std::string speech_part = speech.empty() ? std::string("no speech") : "speech in " + joined(speech);
    if (!edition) return fmt::format("An edition the remaster has not been tested with; {}.", speech_part);
    if (verified) return fmt::format("Verified: {}. {} files, {}.", edition_name, matching, speech_part);
    return fmt::format("{}, with differences: {} files match, {} differ, {} missing, {} not in it; {}.", edition_name,
                       matching, changed.size(), missing.size(), extra.size(), speech_part);
}

std::string GameCheck::folder_name() const { return edition ? *edition : std::string("custom"); }

}  // namespace zvk_launcher::setup
