#pragma once
// The check of the old game's executable: which build it is, and whether
// the two tables the game program reads from it read.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zvk_launcher/setup/edition.hpp"

namespace zvk_launcher::setup {

// The variants in this order: the first two are acceptable.
struct Verified {
    std::string edition_name;
};
struct Readable {};
struct Protected {};
struct NotGame {
    std::string reason;
};

struct ExeVerdict {
    std::variant<Verified, Readable, Protected, NotGame> kind;

    bool acceptable() const { return kind.index() < 2; }
    std::string message() const;
};

struct ExeCheck {
    ExeVerdict verdict;
    std::filesystem::path path;
    std::string sha256;  // empty when the file did not read
    std::uint64_t load_sets = 0;  // 0 unless Verified or Readable
};

// The executable is read whole, but only a regular file of at most this
// many bytes (the old one is a few megabytes): a device or a pipe typed in
// the set-up page must not hang it or fill the memory.
inline constexpr std::uint64_t kMaxExeBytes = std::uint64_t{64} << 20;

// Never fails: what is wrong becomes the `NotGame` verdict.
ExeCheck check_exe(const std::filesystem::path& path, const std::vector<Edition>& editions);
ExeCheck check_exe(const std::filesystem::path& path);

// The verdict on bytes already read (the digest comes with them).
ExeCheck check_exe_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const std::vector<Edition>& editions);

// The names (first 8 bytes) of the section headers that lie whole enough
// in the file to be read, in header order; empty when the headers' offsets
// do not fit in the file.
std::vector<std::string> section_names(std::span<const std::uint8_t> bytes);

}  // namespace zvk_launcher::setup
