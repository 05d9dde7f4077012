/*
 * Finds the files of a game folder and hashes them. The walk starts from a fixed list of top-level
 * entries, follows links, and records each folder by device and inode so that none is walked
 * twice; its result is sorted by normalised name. The hashing runs over that list, first
 * publishing the total size and then adding to the progress after each chunk, where it also looks
 * for a request to stop. The first file that cannot be opened or read ends the job with an error
 * that names it.
 */
#include "zvk_launcher/setup/game_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "zvk_launcher/fd.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace zvk_launcher::setup {
namespace fs = std::filesystem;

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// The set holds each folder already taken, whatever path led to it. The files are in directory
// order until game_files sorts them.
struct Walk {
    std::set<FolderId> claimed;
    std::vector<GameFile> files;

    void add(const fs::path& path, const fs::path& relative) {
        files.push_back({normalize(lossy(relative)), path});
    }

    // The entries of a folder already claimed; folders below are walked
    // only when no one has claimed them yet.
    void list(const fs::path& folder, const fs::path& relative) {
        // The error_code forms are used throughout, so a folder that cannot be listed ends the
        // loop instead of throwing.
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::path path = it->path();
            struct stat st {};
            // stat follows links, so a link counts as what it points to, and one that points
            // nowhere is skipped.
            if (::stat(path.c_str(), &st) != 0) continue;
            const fs::path below = relative / path.filename();
            // Anything neither a regular file nor a folder, such as a pipe or a device, is passed
            // over.
            if (S_ISREG(st.st_mode)) {
                add(path, below);
            } else if (S_ISDIR(st.st_mode) && claimed.insert({st.st_dev, st.st_ino}).second) {
                // The insert succeeds only the first time a folder is met, which is what ends link
                // loops and bounds the recursion.
                list(path, below);
            }
        }
    }
};

// Takes the code by value, so nothing called while the message is built can change it the way it
// could change errno.
std::string io_failure(const fs::path& path, int code) { return fmt::format("{}: {}", lossy(path), std::strerror(code)); }

}  // namespace

std::vector<GameFile> game_files(const fs::path& folder) {
    Walk walk;
    struct stat st {};
    // The game folder itself is claimed first, so a link below that leads back up to it is not
    // walked.
    if (::stat(folder.c_str(), &st) == 0) walk.claimed.insert({st.st_dev, st.st_ino});
    // Every top-level folder is claimed before any is walked, so that a
    // link inside one to another never walks that one under its name.
    std::vector<std::pair<fs::path, struct stat>> top;
    for (const char* name : kWalkedEntries) {
        const auto entry = find_entry(folder, name);
        if (!entry || ::stat(entry->c_str(), &st) != 0) continue;
        top.emplace_back(*entry, st);
    }
    // All top-level folders are in claimed by now, so that set cannot tell whether one was walked.
    // This second set does: when two entries are links to one folder, the earlier entry gets it.
    std::set<FolderId> top_folders;
    for (const auto& [path, status] : top)
        if (S_ISDIR(status.st_mode)) walk.claimed.insert({status.st_dev, status.st_ino});
    for (const auto& [path, status] : top) {
        const fs::path relative = path.filename();
        if (S_ISREG(status.st_mode))
            walk.add(path, relative);
        else if (S_ISDIR(status.st_mode) && top_folders.insert({status.st_dev, status.st_ino}).second)
            walk.list(path, relative);
    }
    // The path breaks ties between files whose names normalise alike, so the order does not depend
    // on how the directory lists them.
    std::sort(walk.files.begin(), walk.files.end(), [](const GameFile& a, const GameFile& b) {
        if (a.name != b.name) return a.name < b.name;
        return a.path < b.path;
    });
    // A member of a local is not moved on return by itself; without the move the whole list would
    // be copied.
    return std::move(walk.files);
}

// Serves the progress total only, so a failure here counts as 0 bytes.
std::uint64_t size_or_zero(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

Result<std::vector<FileDigest>> hash_tree(const fs::path& folder, Progress& progress) {
    const auto files = game_files(folder);
    std::uint64_t total = 0;
    for (const auto& file : files) total += size_or_zero(file.path);
    progress.total.store(total);

    // A chunk is the step of progress and of stopping: at most 1 MiB, or eight full pieces.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    // Each chunk is read and hashed in pieces that stay in the processor's
    // cache, so the bytes cross memory once.
    constexpr std::size_t kPiece = std::size_t{128} << 10;
    // The buffer starts uninitialised, which is fine because only the n bytes just read are
    // hashed.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    std::vector<FileDigest> out;
    out.reserve(files.size());
    for (const auto& file : files) {
        progress.on(file.name);
        // Not blocking: a file that became a pipe since the walk must not
        // hold the job.
        const Fd f(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!f) return failure(io_failure(file.path, errno));
        // Asks the open descriptor and not the path, which may lead to something else since the
        // walk.
        struct stat st {};
        if (::fstat(f.get(), &st) != 0) return failure(io_failure(file.path, errno));
        if (!S_ISREG(st.st_mode)) return failure(fmt::format("{}: not a regular file", lossy(file.path)));
        ::posix_fadvise(f.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        Sha256 sha;
        for (bool end = false; !end;) {
            std::size_t chunk = 0;
            while (chunk < kChunk) {
                // A read may return less than asked, so the loop goes on until the chunk is full.
                // With 1048000 bytes in it, the next read asks for only 576.
                const ssize_t n = ::read(f.get(), buffer.get(), std::min(kPiece, kChunk - chunk));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return failure(io_failure(file.path, errno));
                }
                if (n == 0) {
                    end = true;
                    break;
                }
                sha.update({buffer.get(), static_cast<std::size_t>(n)});
                chunk += static_cast<std::size_t>(n);
            }
            // Reached with 0 for an empty file, or when the size is an exact multiple of 1 MiB: a
            // 2 MiB file fills two chunks and meets its end in a third. A 1.5 MiB file ends inside
            // its second chunk, whose 512 KiB are still counted below.
            if (chunk == 0) break;
            // Counted before the stop check, so done includes the last chunk hashed even when the
            // job is stopped.
            progress.done.fetch_add(chunk);
            if (progress.stopped()) return failure("stopped");
        }
        const auto digest = sha.finish();
        out.push_back({file.name, hex(digest)});
    }
    return out;
}

}  // namespace zvk_launcher::setup
