/*
 * Encodes RGBA pixels as a PNG and puts it at a path, creating missing folders first and starting
 * every error with that path.
 */
#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_core/files.hpp"

namespace zvk_assets::remaster {
namespace fs = std::filesystem;

zvk_core::Result<void, std::string> save_png(const fs::path& path, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> pixels) {
    const auto fail = [&](const std::string& reason) {
        return zvk_core::fail(fmt::format("{}: {}", path.string(), reason));
    };
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) return fail(ec.message());
    }
    auto encoded = png::encode_rgba(width, height, pixels);
    if (!encoded) return fail(encoded.error());
    // Added to the whole name, not swapped for the extension: "pic.png" goes with "pic.png.part"
    // in the same folder, so "pic.png" and "pic.jpg" don't share a temporary name.
    fs::path temp = path;
    temp += ".part";
    if (auto written = zvk_core::write_atomic(path, temp, *encoded); !written) return fail(written.error().text());
    return {};
}

}  // namespace zvk_assets::remaster
