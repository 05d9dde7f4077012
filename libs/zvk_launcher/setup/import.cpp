/*
 * Builds the full copy of a checked game in a hidden folder beside its destination, renames it
 * into place and only then rewrites the profile, so an error or a stop during copying leaves the
 * earlier copy and the profile alone. `import` runs these steps in order: `assemble` makes the
 * folders and copies each file through `copy_whole`, then `swap_in` does the renames. Low-level
 * failures travel up as errno values or error codes, and `failed` turns them into text that names
 * the path.
 */
#include "zvk_launcher/setup/import.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "zvk_launcher/setup/game_files.hpp"
#include "zvk_launcher/fd.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_launcher::setup {
namespace fs = std::filesystem;

namespace {

std::string failed(const fs::path& path, const std::string& reason) { return fmt::format("{}: {}", lossy(path), reason); }
std::string failed(const fs::path& path, int code) { return failed(path, std::strerror(code)); }

// Copies a regular file whole (the kernel's copy where it can), with its
// permission bits; gives the bytes copied or the errno.
tl::expected<std::uint64_t, int> copy_whole(const fs::path& from, const fs::path& to) {
    // Without O_NONBLOCK, opening a pipe for reading would wait for a writer. This way the open
    // returns and the type check below can refuse it with EINVAL.
    const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return tl::unexpected(errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return tl::unexpected(errno);
    if (!S_ISREG(st.st_mode)) return tl::unexpected(EINVAL);
    // The mode counts only when the file is created, and the umask still clears bits from it: 0666
    // under umask 022 gives 0644.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
    if (!out) return tl::unexpected(errno);
    std::uint64_t copied = 0;
    bool kernel = true;
    for (;;) {
        ssize_t n = 0;
        if (kernel) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, std::size_t{1} << 30, 0);
            // Falling back to read and write is allowed only while nothing has been copied. Once
            // the kernel has moved some bytes, the same errors end the copy.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) && copied == 0) {
                kernel = false;
                continue;
            }
        } else {
            char buffer[1 << 16];
            n = ::read(in.get(), buffer, sizeof buffer);
            // A write may take fewer bytes than offered. If 65536 were read and 40000 written, the
            // next round offers the remaining 25536 from offset 40000.
            for (ssize_t put = 0; n > 0 && put < n;) {
                const ssize_t w = ::write(out.get(), buffer + put, static_cast<std::size_t>(n - put));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return tl::unexpected(errno);
                put += w;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return tl::unexpected(errno);
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
    }
    // Closed by hand because a delayed write error may first appear at close, where a destructor
    // could not report it.
    const int fd = out.release();
    if (::close(fd) != 0) return tl::unexpected(errno);
    return copied;
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

Result<void> create_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return failure(failed(folder, error.message()));
    return {};
}

// Steps that fill the temporary folder; on failure the caller removes it.
Result<void> assemble(const GameCheck& game, const ExeCheck& exe, const fs::path& temp, Progress& progress) {
    // An unreadable file adds 0 to the total here and then fails by name when it is copied. The
    // executable counts in neither `total` nor `done`.
    const auto files = game_files(game.folder);
    std::uint64_t total = 0;
    for (const auto& file : files) total += size_or_zero(file.path);
    progress.done.store(0);
    progress.total.store(total);
    for (const auto& file : files) {
        // Taken from the path on disk, because `file.name` is normalised and would lose the letter
        // case.
        const fs::path relative = file.path.lexically_relative(game.folder);
        progress.on(lossy(relative));
        const fs::path to = temp / relative;
        if (auto made = create_folders(to.parent_path()); !made) return made;
        const auto copied = copy_whole(file.path, to);
        if (!copied) return failure(failed(file.path, copied.error()));
        progress.done.fetch_add(*copied);
        // The stop request is looked at after each whole file, so even a request made beforehand
        // lets the first file through.
        if (progress.stopped()) return failure("stopped");
    }
    // Needed when no file was walked: the loop then made no folder, and opening the executable's
    // copy would fail.
    if (auto made = create_folders(temp); !made) return made;
    if (const auto copied = copy_whole(exe.path, temp / "ZVK.exe"); !copied)
        return failure(failed(exe.path, copied.error()));
    return {};
}

// Puts the assembled folder in the target's place. The previous copy
// waits aside until the new one is in, and goes back if it cannot be.
Result<void> swap_in(const fs::path& temp, const fs::path& target, const fs::path& aside) {
    std::error_code error;
    const bool had = fs::symlink_status(target, error).type() != fs::file_type::not_found && !error;
    if (had) {
        // A folder left at this name would make the rename fail, since a directory cannot replace
        // one that is not empty.
        remove_quietly(aside);
        if (::rename(target.c_str(), aside.c_str()) != 0) return failure(failed(target, errno));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved first, because the rename that restores the old copy may overwrite errno.
        const int code = errno;
        if (had) ::rename(aside.c_str(), target.c_str());
        return failure(failed(target, code));
    }
    if (had) remove_quietly(aside);
    return {};
}

}  // namespace

fs::path game_dir(const fs::path& library, const GameCheck& game) { return library / "game" / game.folder_name(); }

Result<fs::path> import(const GameCheck& game, const ExeCheck& exe, const fs::path& library, Progress& progress) {
    if (!game.absent.empty()) return failure(game.summary());
    if (!exe.verdict.acceptable()) return failure(exe.verdict.message());

    const fs::path target = game_dir(library, game);
    const fs::path parent = target.parent_path();
    if (auto made = create_folders(parent); !made) return tl::unexpected(made.error());
    // Sharing the target's parent keeps the final rename within one folder; a rename cannot cross
    // file systems.
    const fs::path temp = parent / fmt::format(".{}.importing", game.folder_name());
    // Files left by an interrupted import would otherwise end up in the new copy.
    remove_quietly(temp);
    if (auto assembled = assemble(game, exe, temp, progress); !assembled) {
        remove_quietly(temp);
        return tl::unexpected(assembled.error());
    }
    if (auto swapped = swap_in(temp, target, parent / fmt::format(".{}.replaced", game.folder_name())); !swapped)
        return tl::unexpected(swapped.error());

    const fs::path profile_path = library / "profile.ron";
    zvk_packs::Profile profile;
    std::error_code error;
    // With no profile yet, the default one is filled in. One that exists but does not read ends
    // the import here, before the write could replace it.
    if (fs::is_regular_file(profile_path, error)) {
        auto read = zvk_packs::Profile::read(profile_path);
        if (!read) return failure(read.error().text());
        profile = std::move(*read);
    }
    profile.data = target;
    profile.exe = target / "ZVK.exe";
    if (auto written = profile.write(profile_path); !written) return failure(written.error().text());
    return profile_path;
}

}  // namespace zvk_launcher::setup
