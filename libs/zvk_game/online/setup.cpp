/*
 * Reads and writes the match set-up as text, and holds the checks and the seed that go with it.
 * `from_bytes` goes from bytes to UTF-8 check, parse, field reading and finite check, and stops at
 * the first failure with its message. The stadium checks look only at file paths, ignoring letter
 * case.
 */
#include "zvk_game/online/setup.hpp"

#include <bit>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/online/status.hpp"

namespace zvk_game::online {

namespace {

ron::Result<Setup> read(const ron::Value& value) {
    auto rec = ron::Record::open(value, "Setup");
    if (!rec) return tl::unexpected(rec.error());
    Setup out;
    auto teams = rec->require("teams");
    if (!teams) return tl::unexpected(teams.error());
    auto pair = ron::as_tuple(**teams, 2, "a pair of strings");
    if (!pair) return tl::unexpected(pair.error());
    for (std::size_t i = 0; i < 2; ++i) {
        auto name = ron::as_string((**pair)[i]);
        if (!name) return tl::unexpected(name.error());
        out.teams[i] = std::move(*name);
    }
    // Each field has to be present, so that a default in `Setup`, such as seed 1, cannot stand in
    // for a value the host left out.
    for (const char* field : {"stadium", "seed", "momentum"})
        if (auto present = rec->require(field); !present) return tl::unexpected(present.error());
    // All three reads run before `first_error` looks at them; the earliest failure in this order
    // is the one returned.
    if (auto read = ron::first_error({rec->get("stadium", out.stadium), rec->get("seed", out.seed),
                                      rec->get("momentum", out.momentum)});
        !read)
        return tl::unexpected(read.error());
    return out;
}

}  // namespace

zvk_core::Result<Setup, std::string> Setup::from_bytes(std::span<const std::uint8_t> bytes) {
    // A view over the caller's bytes, with its length given because they need no terminating zero.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const auto bad = first_bad_utf8(text)) return tl::make_unexpected(fmt::format("invalid UTF-8 at byte {}", *bad));
    auto document = ron::parse(text);
    if (!document) return tl::make_unexpected(document.error().text());
    auto setup = read(document->value);
    if (!setup) return tl::make_unexpected(setup.error().text());
    if (!std::isfinite(setup->momentum)) return tl::make_unexpected(std::string("momentum is not a finite number"));
    return std::move(*setup);
}

std::string Setup::to_text() const {
    const ron::Value value = ron::Value::record(
        "", {{"teams", ron::Value::tuple({ron::Value::of_string(teams[0]), ron::Value::of_string(teams[1])})},
             {"stadium", ron::Value::of_string(stadium)},
             {"seed", ron::Value::of_uint(seed)},
             {"momentum", ron::Value::of_f64(momentum)}});
    auto text = ron::write_compact(value);
    // An empty string is the only sign of failure, so a caller has to test for it before sending.
    return text ? std::move(*text) : std::string();
}

bool stadium_exists(const zvk_assets::vfs::Vfs& vfs, const std::string& name) {
    // The closing slash makes the folder name match whole: "eng" does not find "stadium/england/",
    // while "England" does.
    const std::string prefix = "stadium/" + zvk_core::ascii_lower(name) + "/";
    for (const std::string& path : vfs.with_extension("fpm"))
        if (zvk_core::ascii_lower(path).starts_with(prefix)) return true;
    return false;
}

zvk_core::Result<void, std::string> check_stadium(const zvk_assets::vfs::Vfs& vfs, const std::string& name) {
    // The name comes from the other machine and is joined into a path prefix, so a separator or a
    // dot name, which could point outside one stadium folder, is refused before the files are
    // searched.
    const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
    if (!plain || !stadium_exists(vfs, name))
        return tl::make_unexpected(fmt::format("the host's stadium {} is not in this game's files", name));
    return {};
}

std::uint32_t seed_from_clock(std::uint64_t seconds, std::uint32_t nanoseconds) {
    const auto s = static_cast<std::uint32_t>(seconds);
    // Unsigned arithmetic that wraps at 32 bits by design. For s = 1 and n = 5 it is 65536 ^
    // 1000000005 = 1000065541; s = 0 and n = 0 give 0, which becomes 1.
    const std::uint32_t seed = std::rotl(s, 16) ^ (s * 1'000'000'000u + nanoseconds);
    return seed == 0 ? 1 : seed;
}

}  // namespace zvk_game::online
