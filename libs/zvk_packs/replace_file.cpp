/*
 * Writes new text for a file by way of a neighbour: "profile.ron" goes through "profile.ron.part".
 */
#include "zvk_packs/replace_file.hpp"

#include "zvk_core/text.hpp"

namespace zvk_packs::detail {

zvk_core::Result<void, zvk_core::IoError> replace_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temp = path;
    temp += ".part";
    return zvk_core::write_atomic(path, temp, zvk_core::as_bytes(text));
}

}  // namespace zvk_packs::detail
