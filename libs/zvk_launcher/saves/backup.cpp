/*
 * Copies the save and its companion into a folder named for the moment, lists such folders, and
 * puts one back. The folder name is the one record of a backup's time and kind: back_up writes
 * them there, and backups reads them back to sort and mark its list, which back_up in turn uses
 * for pruning. restore calls back_up before it writes, so the replaced save is kept, and reads the
 * chosen copy in full before that, since the two can share a folder.
 */
#include "zvk_launcher/saves/backup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "zvk_core/files.hpp"
#include "zvk_launcher/saves/save.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_packs/match_record.hpp"

namespace zvk_launcher::saves {
namespace fs = std::filesystem;
namespace {

// back_up appends this and backups strips it, leading space included. With a different text,
// automatic backups already on disk would be listed as a player's and no longer pruned.
constexpr std::string_view kBeforePlaying = " before playing";
constexpr std::size_t kAutomaticKept = 5;

std::string file_error(const fs::path& path, const std::string& system) {
    return fmt::format("{}: {}", setup::lossy(path), system);
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Replaces `path` whole through a temporary beside it; a failure is told
// as a file error of `told`.
Result<void> replace_whole(const fs::path& path, const std::vector<std::uint8_t>& bytes, const fs::path& told) {
    // The temporary lies in the same folder because a rename replaces a file whole within one file
    // system.
    fs::path temp = path;
    temp += ".part";
    if (auto written = zvk_core::write_atomic(path, temp, bytes); !written)
        return failure(file_error(told, written.error().text()));
    return {};
}

}  // namespace

std::string stamp(Clock::time_point time) { return zvk_packs::utc_text(time, '-'); }

Result<fs::path> back_up(const fs::path& save, const fs::path& backups_folder, bool before_playing,
                         Clock::time_point now) {
    std::string folder_name = stamp(now);
    if (before_playing) folder_name += kBeforePlaying;
    const fs::path copy = backups_folder / folder_name / save_name;
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    if (error) return failure(file_error(backups_folder, error.message()));
    fs::copy_file(save, copy, fs::copy_options::overwrite_existing, error);
    if (error) return failure(file_error(save, error.message()));
    if (is_file(rules_file(save))) {
        fs::copy_file(rules_file(save), rules_file(copy), fs::copy_options::overwrite_existing, error);
        if (error) return failure(file_error(save, error.message()));
    }
    if (before_playing) {
        std::size_t automatic = 0;
        // The list is newest first and already holds the copy just made, so the count passes over
        // the five newest automatic ones and removes from the sixth on; a player's backup is not
        // counted.
        for (const Backup& b : backups(backups_folder)) {
            if (!b.automatic || ++automatic <= kAutomaticKept) continue;
            fs::remove_all(b.save.parent_path(), error);  // a folder that stays is tried again next time
        }
    }
    return copy;
}

std::vector<Backup> backups(const fs::path& folder) {
    std::vector<Backup> out;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path copy = it->path() / save_name;
        if (!is_file(copy)) continue;
        Backup b{copy, setup::lossy(it->path().filename()), false};
        // Read before the loop below takes the suffix off, however often it is repeated.
        b.automatic = b.name.ends_with(kBeforePlaying);
        while (b.name.ends_with(kBeforePlaying)) b.name.resize(b.name.size() - kBeforePlaying.size());
        out.push_back(std::move(b));
    }
    // Stamps have a fixed width with the year first, so descending text order is newest first. Two
    // backups of one second tie and stay in directory order.
    std::stable_sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) { return a.name > b.name; });
    return out;
}

Result<void> restore(const fs::path& copy, const fs::path& save, const fs::path& backups_folder,
                     Clock::time_point now) {
    auto bytes = zvk_core::read_regular_file(copy, kMaxSaveBytes);
    if (!bytes) return failure(file_error(copy, bytes.error().text()));
    // Parsed before anything is written, so a bad copy costs neither the save nor a new backup
    // folder.
    if (auto parsed = Save::parse(*bytes); !parsed) return tl::unexpected(parsed.error());
    // Read now: the backup of the current save below may share the copy's
    // folder (same second) and replace its companion.
    std::optional<std::vector<std::uint8_t>> companion;
    if (is_file(rules_file(copy))) {
        auto read = zvk_core::read_regular_file(rules_file(copy), kMaxSaveBytes);
        if (!read) return failure(file_error(save, read.error().text()));
        companion = std::move(*read);
    }
    if (is_file(save)) {
        // A failed backup ends the restore here, while the current save is still untouched.
        if (auto kept = back_up(save, backups_folder, false, now); !kept) return tl::unexpected(kept.error());
    }
    std::error_code error;
    if (save.has_parent_path()) {
        fs::create_directories(save.parent_path(), error);
        if (error) return failure(file_error(save.parent_path(), error.message()));
    }
    if (auto put = replace_whole(save, *bytes, save); !put) return put;
    if (companion) {
        if (auto put = replace_whole(rules_file(save), *companion, save); !put) return put;
    } else {
        // Without this the restored save would be left with the companion of the one it replaced.
        fs::remove(rules_file(save), error);
    }
    return {};
}

}  // namespace zvk_launcher::saves
