#pragma once
// Release notes: the light markup of a release's body reduced to blocks of
// plain text, which the news page draws in its own style.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_launcher::updates {

struct Block {
    enum class Kind { Heading, Paragraph, Bullet, Quote };
    Kind kind = Kind::Paragraph;
    std::string text;
    std::size_t level = 0;  // a bullet's indent: leading white-space bytes / 2

    bool operator==(const Block&) const = default;
};

// The blocks of a body, in its order.
std::vector<Block> notes(std::string_view body);

// One line's plain text: "**" and backticks removed, "[text](address)" as
// its text. (`inline` itself is a C++ keyword.)
std::string inline_text(std::string_view line);

}  // namespace zvk_launcher::updates
