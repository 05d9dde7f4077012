#pragma once
// Reader of the old trigger list files (.btf): named lists of triggers, each
// with an id, an optional label and name, and one or more float values. The
// reader gives the records no meaning.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::btf {

using util::Result;

inline constexpr std::uint32_t kMagic = 0xD9CE785F;

struct Trigger {
    std::vector<float> values;  // at least one
    std::optional<std::string> label;  // present exactly when `id` is not 0
    std::optional<std::string> name;
    std::uint32_t id = 0;
};

struct TriggerList {
    std::optional<std::string> name;
    std::vector<Trigger> triggers;
};

struct Btf {
    std::vector<TriggerList> lists;

    static Result<Btf> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace zvk_formats::btf
