/*
 * Turns paths and text files into UTF-8 strings: `shown` accepts a path with invalid bytes so that
 * it can still be printed, while `read_text` refuses a file with them.
 */
#include "zvk_game/packs/files.hpp"

#include <cstdint>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::packs {

namespace {

constexpr std::uint64_t largest_text = 16u << 20;

}  // namespace

std::string shown(const std::filesystem::path& path) { return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native())); }

zvk_core::Result<std::string, std::string> read_text(const std::filesystem::path& path) {
    auto bytes = zvk_core::read_regular_file(path, largest_text);
    if (!bytes) return tl::make_unexpected(bytes.error().text());
    std::string text(bytes->begin(), bytes->end());
    // Valid text comes through the lossy conversion unchanged, so a difference means invalid
    // bytes.
    if (zvk_core::utf8_lossy(*bytes) != text) return tl::make_unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

}  // namespace zvk_game::packs
