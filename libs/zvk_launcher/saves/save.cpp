/*
 * Decodes a save already in memory and works out where the save and its companion live. Parsing
 * checks the length, then the slot count, then that all the slots fit, and only then reads them,
 * because the byte reads have no bounds checks of their own. A wrong checksum is reported through
 * `intact`, so a damaged save still gives its slots.
 */
#include "zvk_launcher/saves/save.hpp"

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"

namespace zvk_launcher::saves {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kChecksumStart = 0x9CA1F2CA;

// Little-endian; the caller makes sure that at + 3 lies inside the bytes.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

Result<Save> Save::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 20) return failure("too short for a save");
    const std::uint32_t count = u32_at(bytes, 4);
    if (count < 1 || count > 16) return failure(fmt::format("{} slots: not a save", count));
    // 64-bit, so that a huge slot size cannot wrap past the length.
    const std::uint64_t stride = std::uint64_t{u32_at(bytes, 12)} + 8;
    // Four slots of size 100 need 4 × 108 + 20 = 452 bytes; longer input passes.
    if (std::uint64_t{count} * stride + 20 > bytes.size()) return failure("shorter than its slots");
    Save save;
    save.slots.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto h = bytes.subspan(static_cast<std::size_t>(20 + i * stride), 7);
        save.slots.push_back({h[0] != 0, h[1], h[2], h[3], h[4], h[5], h[6]});
    }
    save.length = bytes.size();
    save.last_used = u32_at(bytes, 16);
    // The sum covers everything after its own four bytes, including any tail past the slots.
    save.intact = zvk_formats::flow::name_hash_seed(bytes.subspan(4), kChecksumStart) == u32_at(bytes, 0);
    return save;
}

std::optional<fs::path> save_path() {
    const char* base = std::getenv("USERPROFILE");
    if (!base) base = std::getenv("HOME");
    if (!base) return std::nullopt;
    return fs::path(base) / "Documents" / "Ovra Games Saves" / save_name / save_name;
}

fs::path rules_file(const fs::path& save) { return zvk_packs::rules_path(save); }

zvk_packs::Rules save_rules(const fs::path& save) { return zvk_packs::read_rules(save); }

}  // namespace zvk_launcher::saves
