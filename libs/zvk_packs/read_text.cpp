/*
 * Reads a whole file as text and refuses it unless it is valid UTF-8. `read_text` relies on
 * `read_text_if_there` and turns its empty result into an error.
 */
#include "zvk_packs/read_text.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs::detail {

namespace {

Error at(const std::filesystem::path& path, const std::string& reason) {
    return Error{fmt::format("{}: {}", shown(path), reason)};
}

}  // namespace

Result<std::optional<std::string>> read_text_if_there(const std::filesystem::path& path) {
    auto bytes = zvk_core::read_file(path);
    if (!bytes) {
        // Only ENOENT counts as no file; other failures, such as missing permission, stay errors.
        if (bytes.error().code == ENOENT) return std::optional<std::string>();
        return zvk_core::fail(at(path, bytes.error().text()));
    }
    std::string text(bytes->begin(), bytes->end());
    // The lossy conversion changes invalid bytes, so a difference means bad input.
    if (zvk_core::utf8_lossy(*bytes) != text) return zvk_core::fail(at(path, "stream did not contain valid UTF-8"));
    return std::optional<std::string>(std::move(text));
}

Result<std::string> read_text(const std::filesystem::path& path) {
    auto text = read_text_if_there(path);
    if (!text) return zvk_core::fail(text.error());
    if (!*text) return zvk_core::fail(at(path, zvk_core::io_error_from_errno(ENOENT).text()));
    return std::move(**text);
}

}  // namespace zvk_packs::detail
