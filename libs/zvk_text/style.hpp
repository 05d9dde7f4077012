#pragma once
// What an old bitmap font's file name says: family, size, italic, shadow
// ("Title24i_ds.ffn").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_text {

struct Style {
    std::string family;  // letter case as written
    std::uint16_t size = 0;  // 12, 16, 24 or 30
    bool italic = false;
    bool shadow = false;

    // Nothing when the name ends in no known size or has no family before it.
    static std::optional<Style> of(std::string_view file);

    bool operator==(const Style&) const = default;
};

}  // namespace zvk_text
