#include "zvk_studio/packs/views.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "zvk_core/files.hpp"

namespace zvk_studio::packs {

std::string EditedFile::save() {
    if (!file) return "Nothing to save.";
    const std::string shown = file->string();
    // Through a temporary and a rename: a full disk or a crash midway
    // leaves the author's old file whole.
    auto temp = *file;
    temp += ".part";
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    auto written = zvk_core::write_atomic(*file, temp, {data, text.size()});
    if (!written) return fmt::format("{}: {}", shown, written.error().text());
    saved = text;
    return fmt::format("Saved {}.", shown);
}

}  // namespace zvk_studio::packs
