#pragma once
// A picture the workbench shows, kept as a toolkit texture between frames.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "gui/context.hpp"

namespace zvk_studio::packs {

struct Shown {
    gui::TextureHandle texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // For a picture read from a file: where from, and the file's
    // modification time then (none when it could not be read).
    std::filesystem::path path{};
    std::optional<std::filesystem::file_time_type> modified{};
};

}  // namespace zvk_studio::packs
