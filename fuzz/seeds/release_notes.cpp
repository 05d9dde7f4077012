/*
 * Gives three Markdown texts for the notes reader.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_release_notes() {
    // The first has CR LF ends and an indented item, the second an empty quote line and heading,
    // the third brackets that nest or don't pair.
    return text_seeds({
        {"notes", "## What's new\r\n- Faster **installs**\r\n  - from the `store`\r\nmore text\r\n\r\nThanks\r\n"},
        {"quotes", "> [!NOTE]\n> Back up your saves.\n> [!WARNING]\n\n>\n# \n-item\n"},
        {"links", "See [the guide](link) and [notes](link2). a [b] c [d](e) [[x](y)](z) [a]](b)(c)"},
    });
}

}  // namespace zvk_fuzz
