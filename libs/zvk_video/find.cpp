/*
 * Finds the ".mp4" that stands in for a movie name and computes the size a picture is shrunk to.
 * `find` reduces the name to its stem and compares it with one directory entry after another;
 * `fitted` applies one scale to both sides, then lets `fitted_side` make each side even on its
 * own. Neither keeps state between calls.
 */
#include "zvk_video/find.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <system_error>

#include "zvk_core/text.hpp"

namespace zvk_video {
namespace {

std::string_view stem_of(std::string_view name) {
    // A backslash is cut by hand as well, since std::filesystem on POSIX does not treat it as a
    // separator.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

std::string lossy(const std::string& bytes) {
    return zvk_core::utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::uint32_t fitted_side(std::uint32_t side, double scale) {
    // Half the side is rounded and then doubled, which gives an even number: 321 at scale 1 is
    // 160.5, rounds to 161 and yields 322.
    const double half = std::clamp(std::round(side * scale * 0.5), 0.0, 4294967295.0);
    const std::uint64_t even = 2 * static_cast<std::uint64_t>(half);
    if (even == 0) return 2;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(even, 4294967294u));
}

}  // namespace

std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view movie) {
    const std::string_view stem = stem_of(movie);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        const std::filesystem::path& entry = it->path();
        const std::filesystem::path name = entry.filename();
        if (!zvk_core::eq_ignore_ascii_case(lossy(name.extension().string()), ".mp4")) continue;
        if (zvk_core::eq_ignore_ascii_case(lossy(name.stem().string()), stem)) return folder / name;
    }
    return std::nullopt;
}

std::pair<std::uint32_t, std::uint32_t> fitted(std::uint32_t width, std::uint32_t height, std::uint32_t max_width,
                                               std::uint32_t max_height) {
    // Zero sides are allowed: 0x100 into 0x50 gives 0 / 0 here and 0.5 below, so the scale is 0.5
    // and the result 2x50.
    const double by_width = static_cast<double>(max_width) / width;
    const double by_height = static_cast<double>(max_height) / height;
    // fmin passes over a ratio that is not a number (0 / 0).
    const double scale = std::fmin(std::fmin(by_width, by_height), 1.0);
    return {fitted_side(width, scale), fitted_side(height, scale)};
}

}  // namespace zvk_video
