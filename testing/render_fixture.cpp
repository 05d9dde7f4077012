/*
 * Compares a drawn picture with its stored PNG, or stores it when the environment asks for that.
 * Write mode returns before any comparison, so it reports a match whatever was there before.
 */
#include "testing/render_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "testing/png_writer.hpp"
#include "zvk_assets/remaster.hpp"

namespace zvk_render::testing {

std::optional<std::string> match_golden(const std::string& name, std::uint32_t width, std::uint32_t height,
                                        const std::vector<std::uint8_t>& rgba) {
    const std::filesystem::path path = std::filesystem::path(ZVK_RENDER_GOLDEN_DIR) / (name + ".png");
    if (const char* mode = std::getenv("ZVK_GOLDEN"); mode && std::string_view(mode) == "write") {
        zvk_testing::PngPicture picture;
        picture.width = width;
        picture.height = height;
        // Each byte becomes one sample; the picture's defaults are already 8-bit RGBA.
        picture.samples.assign(rgba.begin(), rgba.end());
        const std::vector<std::uint8_t> bytes = zvk_testing::write_png(picture);
        // Opening the stream would not create a missing folder.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return std::nullopt;
    }
    auto golden = zvk_assets::remaster::load_png(path);
    if (!golden) return fmt::format("{} (ZVK_GOLDEN=write makes it)", golden.error().text());
    // Checked before the bytes, because the loop indexes the golden with positions in the drawn
    // picture.
    if (golden->width != width || golden->height != height) {
        return fmt::format("{}: {}x{}, drawn {}x{}", path.string(), golden->width, golden->height, width, height);
    }
    const std::vector<std::uint8_t>& want = golden->levels[0];
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // A difference of 1 passes, 2 fails, and the first failure ends the search. At width 4,
        // byte 37 is pixel 9, reported as (1, 2) channel 1.
        if (std::abs(int{rgba[i]} - int{want[i]}) > 1) {
            const std::size_t pixel = i / 4;
            return fmt::format("{}: pixel ({}, {}) channel {} is {}, golden {}", path.string(), pixel % width,
                               pixel / width, i % 4, rgba[i], want[i]);
        }
    }
    return std::nullopt;
}

}  // namespace zvk_render::testing
