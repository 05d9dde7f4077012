#include "zvk_studio/packs/views.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

namespace zvk_studio::packs {

std::string EditedFile::save() {
    if (!file) return "Nothing to save.";
    const std::string shown = file->string();
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    if (!out) return fmt::format("{}: {}", shown, std::strerror(errno));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return fmt::format("{}: {}", shown, std::strerror(errno ? errno : EIO));
    saved = text;
    return fmt::format("Saved {}.", shown);
}

}  // namespace zvk_studio::packs
