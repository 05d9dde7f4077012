/*
 * Decodes zero-terminated names by offset and keeps each string in a map keyed by that offset, so
 * a repeated offset skips the decoding but is still charged. Both lookups end in one shared step
 * that charges the budget before it copies the name out. A failed decode is not stored.
 */
#include "zvk_formats/shared_names.hpp"

#include <fmt/format.h>

namespace zvk_formats::util {

SharedNames::SharedNames(std::uint64_t file_size, std::string what)
    : budget_(Budget::for_size(file_size)), what_(std::move(what)) {}

Result<std::string> SharedNames::take(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    auto known = decoded_.find(offset);
    if (known == decoded_.end()) {
        // An offset equal to the size passes, so cstr_at words that error.
        if (offset > bytes.size()) return fail(Error::truncated(static_cast<std::size_t>(offset), 1));
        auto name = cstr_at(bytes, static_cast<std::size_t>(offset));
        if (!name) return fail(name.error());
        known = decoded_.emplace(offset, std::move(*name)).first;
    }
    return spend(known->second);
}

Result<std::optional<std::string>> SharedNames::find(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    auto known = decoded_.find(offset);
    if (known == decoded_.end()) {
        if (offset >= bytes.size()) return std::nullopt;
        auto name = cstr_at(bytes, static_cast<std::size_t>(offset));
        if (!name) return std::nullopt;
        known = decoded_.emplace(offset, std::move(*name)).first;
    }
    return spend(known->second);
}

Result<std::string> SharedNames::spend(const std::string& name) {
    // The extra 1 makes an empty name cost something too.
    if (!budget_.spend(name.size() + 1)) {
        return fail(Error::msg(fmt::format("{} expand past {} bytes", what_, budget_.limit)));
    }
    return name;
}

}  // namespace zvk_formats::util
