#pragma once
// The player's key bindings: 71 binding words (key code << 16 | control
// id) in sections split by `kSectionMark` and ended by `kEndMark`, read
// from the key-bindings file. Used from the front-end frame (or the match
// window's thread) only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace zvk_vrell::keys {

inline constexpr std::uint32_t kSectionMark = 0xF0F0F0F0;
inline constexpr std::uint32_t kEndMark = 0xFFFFFFFF;
inline constexpr std::size_t kEntryCount = 71;
// The file's first four bytes, 01 01 44 50 read little-endian.
inline constexpr std::uint32_t kFileMagic = 0x50440101;
inline constexpr std::size_t kFileSize = 4 + 4 * kEntryCount;

using Entries = std::array<std::uint32_t, kEntryCount>;

namespace detail {
constexpr std::uint32_t bind(std::uint32_t key, std::uint32_t control) { return key << 16 | control; }
// The pad sections 2 and 3 are the same.
constexpr std::array<std::uint32_t, 16> pad_section = {
    bind(4, 3),   bind(5, 0),   bind(35, 1),  bind(39, 2),  bind(41, 4),  bind(37, 5),  bind(0, 6),   bind(0, 9),
    bind(19, 12), bind(20, 16), bind(20, 17), bind(21, 15), bind(22, 14), bind(24, 18), bind(25, 19), bind(23, 22),
};
}  // namespace detail

// The built-in bindings: arrows and keypad, then WASD and JKHUYI, then two
// pad sections. The keyboard controls use the same table.
inline constexpr Entries default_table = [] {
    using detail::bind;
    constexpr std::array<std::uint32_t, 19> section0 = {
        bind(0, 3),    bind(0, 0),    bind(242, 1),  bind(250, 2),  bind(245, 4),  bind(247, 5),  bind(2, 6),
        bind(1, 9),    bind(118, 12), bind(119, 16), bind(119, 17), bind(117, 15), bind(114, 14), bind(113, 18),
        bind(115, 19), bind(70, 22),  bind(11, 12),  bind(12, 16),  bind(12, 17),
    };
    constexpr std::array<std::uint32_t, 16> section1 = {
        bind(0, 3),   bind(0, 0),   bind(59, 1),  bind(73, 2),  bind(72, 4),  bind(74, 5),  bind(0, 6),  bind(0, 9),
        bind(78, 12), bind(79, 16), bind(79, 17), bind(77, 15), bind(64, 14), bind(63, 18), bind(65, 19), bind(99, 22),
    };
    Entries t{};
    std::size_t n = 0;
    for (std::uint32_t w : section0) t[n++] = w;
    t[n++] = kSectionMark;
    for (std::uint32_t w : section1) t[n++] = w;
    t[n++] = kSectionMark;
    for (std::uint32_t w : detail::pad_section) t[n++] = w;
    t[n++] = kSectionMark;
    for (std::uint32_t w : detail::pad_section) t[n++] = w;
    t[n++] = kEndMark;
    return t;
}();

// Lays the bytes of a key-bindings file over `entries`: false, and nothing
// changed, for 4 bytes or fewer or another header; otherwise each word of
// the file replaces its entry (a partial last word only its low bytes),
// bytes past the 71st word are ignored.
bool apply_file(Entries& entries, std::span<const std::uint8_t> bytes);

struct Keys {
    Entries entries = default_table;
    std::optional<std::filesystem::path> path;
    std::uint32_t raw_key = 0;
    std::array<std::uint8_t, 2> sections = {0, 1};

    // The built-in table with that file laid over it when it loads.
    static Keys with_file(std::optional<std::filesystem::path> path);

    // Reads the file at `path` (its first 288 bytes, the only ones that
    // count); false with the bindings unchanged when there is no path, the
    // file does not read, or `apply_file` refuses it.
    bool load();
    // Writes the header and the 71 words to a temporary beside `path` and
    // renames it over the file, so a failed save leaves the old file whole.
    bool save() const;

    // The key of the control's first word from the player's section on
    // (later sections too), or 0.
    std::uint16_t get(std::uint8_t player, std::uint16_t control) const;
    // Rebinds that word; control 16 rebinds its partner 17 as well.
    void set(std::uint8_t player, std::uint16_t control, std::uint16_t key);
    // True when neither searched section binds the key; a binding found is
    // unbound (both searches clear theirs). A joystick key searches the
    // player's own section only, any other the other player's too.
    bool is_free(std::uint8_t player, std::uint16_t key);

private:
    // Where the player's section starts; none when the table ends first.
    std::optional<std::size_t> section_start(std::uint8_t player) const;
    std::optional<std::size_t> find(std::size_t from, std::uint16_t control) const;
    bool unbind(std::optional<std::size_t> from, std::uint16_t key);
};

}  // namespace zvk_vrell::keys
