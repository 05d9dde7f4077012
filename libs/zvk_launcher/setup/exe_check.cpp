/*
 * Decides whether an executable can be used, from its bytes alone. The checks run in a fixed
 * order: known retail digests, a protection section name, the two tables the game data depends on,
 * and last the known unwrapped digests. The first failed check settles the verdict, and a file
 * that passes them all is at least readable. Reading from disk is a thin layer on top, and the
 * message is made from the verdict afterwards.
 */
#include "zvk_launcher/setup/exe_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zvk_core/files.hpp"
#include "zvk_formats/exe.hpp"
#include "zvk_formats/loadset.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace zvk_launcher::setup {

namespace {

// Little-endian, without a bounds check: callers compare the offset with the size first.
std::uint64_t le16(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint64_t>(b[at]) | static_cast<std::uint64_t>(b[at + 1]) << 8;
}

std::uint64_t le32(std::span<const std::uint8_t> b, std::uint64_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

bool listed(const std::vector<std::string>& digests, const std::string& digest) {
    return std::find(digests.begin(), digests.end(), digest) != digests.end();
}

// For checks that stop early, so the load-set count is 0.
ExeCheck verdict(const std::filesystem::path& path, std::string sha256, ExeVerdict verdict) {
    return ExeCheck{std::move(verdict), path, std::move(sha256), 0};
}

}  // namespace

std::vector<std::string> section_names(std::span<const std::uint8_t> bytes) {
    // All offsets in 64 bits: the header offset comes from the file and
    // may be near 2^32.
    const std::uint64_t size = bytes.size();
    std::vector<std::string> out;
    // Anything too short or cut off gives no names, not an error; the offset read next sits in
    // bytes 60 to 63.
    if (size < 64) return out;
    const std::uint64_t header = le32(bytes, 60);
    if (header + 8 > size || header + 22 > size) return out;
    const std::uint64_t count = le16(bytes, header + 6);
    // The section table follows the 24 bytes of signature and file header and the optional header,
    // whose size is stored at header + 20. With the header at 128 and a size of 224, the first
    // entry is at 376 and the second at 416.
    const std::uint64_t first = header + 24 + le16(bytes, header + 20);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = first + 40 * i;
        if (at + 8 > size) break;  // this and every later name ends past the file
        // Keeps all eight bytes, padding zeros included, so names have to be compared by prefix.
        out.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), 8);
    }
    return out;
}

ExeCheck check_exe_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const std::vector<Edition>& editions) {
    std::string digest = hex(Sha256::of(bytes));
    // Protection is tested before the tables, so such a copy is reported as protected even if its
    // tables would not read.
    for (const auto& edition : editions)
        if (listed(edition.retail, digest)) return verdict(path, std::move(digest), {Protected{}});
    for (const auto& name : section_names(bytes))
        if (name.starts_with("stxt")) return verdict(path, std::move(digest), {Protected{}});

    const auto load_sets = zvk_formats::flow::loadset_table(bytes);
    if (!load_sets)
        return verdict(path, std::move(digest),
                       {NotGame{fmt::format("its load-set table does not read: {}", load_sets.error().text())}});
    // Only whether the table reads matters here; its contents are dropped.
    if (const auto cards = zvk_formats::exe::card_numbers(bytes); !cards)
        return verdict(path, std::move(digest),
                       {NotGame{fmt::format("its card table does not read: {}", cards.error().text())}});

    ExeCheck check{{Readable{}}, path, std::move(digest), load_sets->size()};
    for (const auto& edition : editions) {
        // The digest has been moved into `check`, so the lookup has to use that copy. The first
        // edition listing it gives the name.
        if (listed(edition.unwrapped, check.sha256)) {
            check.verdict = {Verified{edition.name}};
            break;
        }
    }
    return check;
}

ExeCheck check_exe(const std::filesystem::path& path, const std::vector<Edition>& editions) {
    const auto bytes = zvk_core::read_regular_file(path, kMaxExeBytes);
    // A file that cannot be read has no digest, so the field stays empty and the read error
    // becomes the reason.
    if (!bytes) return verdict(path, "", {NotGame{bytes.error().text()}});
    return check_exe_bytes(path, *bytes, editions);
}

ExeCheck check_exe(const std::filesystem::path& path) { return check_exe(path, shipped()); }

// Each kind of verdict needs its own overload here; without one, std::visit does not compile.
std::string ExeVerdict::message() const {
    struct Visit {
        std::string operator()(const Verified& v) const { return fmt::format("Verified: {}.", v.edition_name); }
        std::string operator()(const Readable&) const {
            return "Readable, but not an edition the remaster has been tested with.";
        }
        std::string operator()(const Protected&) const {
            return "This copy's ZVK.exe is copy-protected; ZVK Remastered needs an unprotected ZVK.exe from your "
                   "own copy of the game.";
        }
        std::string operator()(const NotGame& v) const {
            return fmt::format("This is not Skyhoop World Cup's ZVK.exe ({}).", v.reason);
        }
    };
    return std::visit(Visit{}, kind);
}

}  // namespace zvk_launcher::setup
