/*
 * Builds one long text that mixes line forms and several short ones, so that a failing line in one
 * seed does not hide the lines of another.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

// Lists as the text tests write them: every key, comments, carriage
// returns, Unicode blanks, and the lines that fail.
std::vector<Seed> seeds_font_list() {
    std::vector<Seed> out;
    out.push_back(seed_text("every_key",
                            "# fonts of the pack\r\n"
                            "Menu = DejaVuSans.ttf DejaVuSans-Oblique.ttf\r\n"
                            "Big Title = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf # bold\n"
                            "gold = fff7cd de9f34 24 30\n"
                            "fallback = a.ttf b.ttf\n"
                            "shadow = 0.05 0.05 0.85 0.02\n"
                            "scale Menu = 1.25\n"
                            "slant  Big Title  = -12.5\n"
                            "\u00a0Gold\u3000=\u2003g.ttf\n"));
    // Three numbers, where the shadow line above has four.
    out.push_back(seed_text("bad_shadow", "\n# note\nshadow = 0.1 0.1 0.5\n"));
    // 70000 does not fit in 16 bits, and that line has three values against the four of the gold
    // line above.
    out.push_back(seed_text("bad_gold", "gold = #fff7cd #de9f34\ngold = fff7cd de9f34 70000\n"));
    // 1e39 exceeds the largest float, about 3.4e38, but fits a double.
    out.push_back(seed_text("bad_numbers", "scale X = 1e39\nslant X = 45\nscale X = nan\n"));
    out.push_back(seed_text("no_equals", "Menu\nMenu =\n"));
    out.push_back(seed_text("font_name", "fonts/Title24i_ds.ffn"));
    return out;
}

}  // namespace zvk_fuzz
