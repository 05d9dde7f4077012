/*
 * Keeps a fixed table of 32-bit words, each with a control in its low half and the key bound to it
 * in its high half, and loads it from and saves it to a small binary file. Section marks split the
 * table and an end mark closes it. Lookups and changes first find the player's section, then walk
 * on from there. Changes stay in memory until save() is called.
 */
#include "zvk_vrell/keys.hpp"

#include <algorithm>
#include <vector>

#include "zvk_core/files.hpp"

namespace zvk_vrell::keys {

// Lays the file's words over the table byte by byte, so a short file leaves the rest unchanged:
// six bytes replace only the low half of entry 0.
bool apply_file(Entries& entries, std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= 4) return false;
    const std::uint32_t magic = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    if (magic != kFileMagic) return false;
    const std::span<const std::uint8_t> words = bytes.subspan(4, std::min(bytes.size(), kFileSize) - 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned shift = 8 * (i % 4);
        std::uint32_t& entry = entries[i / 4];
        entry = (entry & ~(0xFFu << shift)) | std::uint32_t{words[i]} << shift;
    }
    return true;
}

Keys Keys::with_file(std::optional<std::filesystem::path> path) {
    Keys keys;
    keys.path = std::move(path);
    (void)keys.load();
    // A failed load is no error here; the entries stay as they were built.
    return keys;
}

bool Keys::load() {
    if (!path) return false;
    // Only a regular file: a pipe or device in its place could block or
    // never end. Words past the table are ignored, but a file this large is
    // no key-bindings file.
    constexpr std::uint64_t kLargestFile = std::uint64_t{16} << 20;
    auto bytes = zvk_core::read_regular_file(*path, kLargestFile);
    if (!bytes) return false;
    return apply_file(entries, *bytes);
}

bool Keys::save() const {
    if (!path) return false;
    std::array<std::uint8_t, kFileSize> bytes{};
    const auto put = [&](std::size_t at, std::uint32_t w) {
        for (unsigned k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
    };
    // Words go out low byte first, as apply_file reads them.
    put(0, kFileMagic);
    for (std::size_t i = 0; i < kEntryCount; ++i) put(4 + 4 * i, entries[i]);
    const std::filesystem::path temp = path->parent_path() / (path->filename().string() + ".part");
    return zvk_core::write_atomic(*path, temp, bytes).has_value();
}

// Section 0 starts at the top and section n just after the nth mark. A player past the list uses
// section 0.
std::optional<std::size_t> Keys::section_start(std::uint8_t player) const {
    const std::uint8_t n = player < sections.size() ? sections[player] : 0;
    if (n == 0) return 0;
    std::uint32_t marks = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == kEndMark) return std::nullopt;
        if (entries[i] == kSectionMark && ++marks == n) return i + 1;
    }
    return std::nullopt;
}

// Passes over section marks and stops only at the end mark, unlike unbind.
std::optional<std::size_t> Keys::find(std::size_t from, std::uint16_t control) const {
    for (std::size_t i = from; i < entries.size(); ++i) {
        const std::uint32_t w = entries[i];
        if (w == kEndMark) break;
        if (w != kSectionMark && (w & 0xFFFF) == control) return i;
    }
    return std::nullopt;
}

std::uint16_t Keys::get(std::uint8_t player, std::uint16_t control) const {
    const auto start = section_start(player);
    if (!start) return 0;
    const auto at = find(*start, control);
    return at ? static_cast<std::uint16_t>(entries[*at] >> 16) : 0;
}

// Setting control 16 also gives 17 the same key. A control with no entry is not added.
void Keys::set(std::uint8_t player, std::uint16_t control, std::uint16_t key) {
    const auto start = section_start(player);
    if (!start) return;
    if (control == 16) {
        if (const auto pair = find(*start, 17)) entries[*pair] = detail::bind(key, 17);
    }
    if (const auto at = find(*start, control)) entries[*at] = detail::bind(key, control);
}

// Clears the key of the first match in this section but keeps its control: 0x00410010 becomes
// 0x00000010.
bool Keys::unbind(std::optional<std::size_t> from, std::uint16_t key) {
    if (!from) return false;
    for (std::size_t i = *from; i < entries.size(); ++i) {
        const std::uint32_t w = entries[i];
        if (w == kEndMark || w == kSectionMark) return false;
        if ((w >> 16) != key) continue;
        entries[i] = w & 0xFFFF;
        // A cleared 16 takes its partner behind it along.
        if ((w & 0xFFFF) == 16 && i + 1 < entries.size()) {
            std::uint32_t& next = entries[i + 1];
            if (next != kEndMark && next != kSectionMark) next &= 0xFFFF;
        }
        return true;
    }
    return false;
}

// Not a pure query: it unbinds the key where found, and returns true only if it was bound nowhere
// searched. Keys 4 to 10 and 19 to 42 are searched in the player's own section only.
bool Keys::is_free(std::uint8_t player, std::uint16_t key) {
    const bool joystick = (key >= 4 && key <= 10) || (key >= 19 && key <= 42);
    bool hit = unbind(section_start(player), key);
    // unbind stands before hit, so the other section is cleared even after a first match.
    if (!joystick) hit = unbind(section_start(player == 0 ? 1 : 0), key) || hit;
    return !hit;
}

}  // namespace zvk_vrell::keys
