#pragma once
// The pack archive, ".zvkpack": a zip archive of a pack folder's files
// with "pack.ron" at the top. Building is reproducible (fixed entry times,
// sorted entries), so the same folder always gives the same bytes.
//
// Every operation runs on the caller's thread, takes no locks and reports
// failures as ready-to-show "{path}: {reason}" texts.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/error.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_packs/pack.hpp"

struct zip;  // libzip's archive handle

namespace zvk_packs::archive {

// A zip archive opened for reading.
class Zip {
public:
    static Result<Zip> open(const std::filesystem::path& path);

    zip* handle() const { return zip_.get(); }

private:
    struct Close {
        void operator()(zip* z) const;
    };
    std::unique_ptr<zip, Close> zip_;
};

struct Built {
    std::filesystem::path archive;
    std::vector<std::string> warnings;  // the texts of the pack's warning findings
};

// "{id}-{version}.zvkpack".
std::string default_name(const Manifest& manifest);

// Builds the archive of the pack folder. `output` is a folder, which gets
// the archive under its default name, or the archive's own path. A pack
// with error findings is refused with their texts, one per line, and
// nothing is written. The archive is written as "{name}.zvkpack.part" and
// renamed into place, so an old archive is replaced only by a whole one.
Result<Built> build(const std::filesystem::path& pack_dir, const std::filesystem::path& output);

// The manifest of the archive's top-level "pack.ron", checksum tested and
// validated; `archive_path` is only for messages.
Result<Manifest> read(const Zip& zip, const std::filesystem::path& archive_path);

// The manifest of the archive file at the path, nothing extracted.
Result<Manifest> manifest(const std::filesystem::path& archive_path);

// Unpacks the archive into "{packs_dir}/.{id}.installing", then puts it in
// place of "{packs_dir}/{id}": the two folders swap names in one step, or,
// where the file system cannot, the installed version is moved aside first
// and deleted only once the new one is in (put back when that fails). A
// half-done install of the same id is mended first (`recover`).
// Entries that would leave the pack, links and a second entry for one path
// (however the name spells it) refuse the whole archive, and so do more
// than 100,000 entries, entries declaring more than 16 GiB in all and an
// entry that inflates past its declared size. Every file and folder is
// flushed to the disk before the swap. Files get the
// process's default permissions.
Result<Pack> install(const std::filesystem::path& archive_path, const std::filesystem::path& packs_dir);

// After an install killed or cut short: a missing "{id}" beside
// ".{id}.replaced" gets it back, and the stale ".{id}.installing" and
// ".{id}.replaced" are removed (a removal that fails says so on standard
// error and is tried again next time). `recover_all` does so for every id that has
// one of them in the folder.
void recover(const std::filesystem::path& packs_dir, std::string_view id);
void recover_all(const std::filesystem::path& packs_dir);

// Whether a folder name is one of the installer's own, ".{id}.installing"
// or ".{id}.replaced", which is never a pack to the library.
bool working_folder(std::string_view name);

// The path inside the pack that an entry name stands for: parts split at
// "/" and "\", a leading drive (C:) or root, "." and empty parts dropped,
// ".." taking back the part before it. Nothing for a name that holds a NUL
// or whose ".." would climb above the pack's top.
std::optional<std::filesystem::path> safe_path(std::string_view name);

}  // namespace zvk_packs::archive
