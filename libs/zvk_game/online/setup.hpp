#pragma once
// The match set-up the host decides and sends inside its welcome, as
// compact object-notation text: `(teams:("England","France"),stadium:
// "england",seed:1234,momentum:15.0)`. Fields the reader does not know are
// skipped.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"

namespace zvk_game::online {

struct Setup {
    std::array<std::string, 2> teams;  // team folders: the host's (team 0), the joiner's
    std::string stadium;               // lower case
    std::uint32_t seed = 1;            // never 0
    double momentum = 0;

    // The UTF-8 check, then the reader; the text is the reader's message
    // with its line and column. A momentum that is not finite is refused.
    static zvk_core::Result<Setup, std::string> from_bytes(std::span<const std::uint8_t> bytes);
    // Empty when the writer fails.
    std::string to_text() const;
    bool operator==(const Setup&) const = default;
};

// Whether some model file lies under "stadium/{name}/" (letter case
// ignored): the host's test for a stadium.
bool stadium_exists(const zvk_assets::vfs::Vfs& vfs, const std::string& name);

// The joiner's checks of the host's stadium: a plain folder name that this
// game's data holds. The error is the whole message.
zvk_core::Result<void, std::string> check_stadium(const zvk_assets::vfs::Vfs& vfs, const std::string& name);

// The host's seed from the system clock: the whole seconds s (32 bits)
// and the nanoseconds n give rotl(s, 16) ^ (s * 10^9 + n), 1 for 0.
std::uint32_t seed_from_clock(std::uint64_t seconds, std::uint32_t nanoseconds);

}  // namespace zvk_game::online
