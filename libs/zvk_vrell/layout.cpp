/*
 * Reads a text unit by unit, breaking it into positioned segments and then cutting those segments
 * again at colour and icon codes. layout() sets up a State for one call and run() walks the text:
 * place() advances the pen and wraps, close() fixes a segment's length and x, and new_line()
 * chains the next one. Colour and icon codes are recorded as marks during the walk and applied by
 * apply_marks() afterwards, because the x of a right-aligned or centred segment is known only once
 * it is closed.
 */
#include "zvk_vrell/layout.hpp"

#include <algorithm>
#include <limits>

#include "zvk_core/cast.hpp"
#include "zvk_formats/ffn.hpp"

namespace zvk_vrell::layout {

std::int32_t FfnMetrics::advance(std::uint16_t code) const { return font.advance(code); }
std::int32_t FfnMetrics::kern(std::uint16_t current, std::uint16_t previous) const {
    return font.kern(previous, current);
}
std::int32_t FfnMetrics::line_height() const { return font.line_height(); }

namespace {

enum class Align { Left, Centre, Right };

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kMaxUnits = 0xFFFF;  // start and count are 16-bit

struct Segment {
    Line line;
    std::size_t next = kNone;
};

// A colour or icon code met while reading. `mark_x` sums the unit widths since the last fresh()
// and leaves out icon widths, which apply_marks() adds itself.
struct Mark {
    bool icon = false;
    std::uint32_t id = 0;
    std::array<float, 4> colour{};
    std::size_t segment = 0;
    std::int32_t mark_x = 0;
    std::int32_t width = 0;
    std::size_t position = 0;
    bool at_start = false;
};

// Segments live in a vector and are chained so a split lands right after its parent.
struct Chain {
    std::vector<Segment> segments;
    std::size_t current = 0;

    Chain() { segments.push_back({}); }
    Line& cur() { return segments[current].line; }

    // A new segment after `after` with the given colour state; returns its index.
    std::size_t insert_after(std::size_t after, std::uint32_t coloured, const std::array<float, 4>& colour) {
        Segment s;
        s.line.coloured = coloured;
        s.line.colour = colour;
        s.next = segments[after].next;
        segments.push_back(s);
        segments[after].next = segments.size() - 1;
        return segments.size() - 1;
    }
};

struct State {
    const Metrics& font;
    const IconLookup& icons;
    const Params& params;
    std::span<const std::uint16_t> text;
    Chain chain;
    std::vector<Mark> marks;
    std::vector<Placed> placed;
    std::int32_t line_height = 0;
    std::int32_t space = 0;
    std::int32_t total_height = 0;
    float y = 0.0f;
    std::int32_t pen = 0;
    std::int32_t mark_x = 0;
    float widest = 0.0f;
    Align align = Align::Left;
    std::optional<std::pair<std::size_t, std::int32_t>> brk;  // position and the pen before it
    std::optional<std::uint16_t> prev;
    bool at_start = true;
    std::uint32_t coloured = 0;
    std::array<float, 4> colour{};

    State(const Metrics& f, const IconLookup& i, const Params& p, std::span<const std::uint16_t> t)
        : font(f), icons(i), params(p), text(t) {}

    std::uint16_t unit(std::size_t p) const { return p < text.size() ? text[p] : 0; }

    // Ends the current segment before unit `p`, with `w` as its width. In a box of 100, a width of
    // 20 gives x 80 when right-aligned and 40 when centred. Left alignment keeps the x a tab may
    // have set.
    void close(std::size_t p, std::int32_t w, Align a) {
        Line& s = chain.cur();
        s.count = static_cast<std::uint16_t>(p > s.start ? p - s.start : 0);
        const std::int32_t room = std::int32_t{params.wrap_width} - w;
        if (a == Align::Right) s.x = static_cast<float>(room);
        if (a == Align::Centre) s.x = static_cast<float>(room / 2);
        widest = std::max(widest, static_cast<float>(w) + s.x);
    }

    // The next segment starts at `start` with x 0 at the current y.
    void new_line(std::size_t start) {
        chain.current = chain.insert_after(chain.current, coloured, colour);
        Line& s = chain.cur();
        s.y = y;
        s.start = static_cast<std::uint16_t>(start);
    }

    void fresh() {
        pen = 0;
        mark_x = 0;
        brk.reset();
        at_start = true;
    }

    void down() {
        y += static_cast<float>(line_height);
        total_height += line_height;
    }

    // Places unit `p` of width `u`; returns where reading resumes.
    std::size_t place(std::size_t p, std::int32_t u, std::uint16_t code) {
        mark_x += u;
        const auto measured = static_cast<std::int16_t>(static_cast<std::uint32_t>(pen) + static_cast<std::uint32_t>(u));
        // Reaching the width exactly already wraps: with units 10 wide, no allowance and a box of
        // 30, the third unit starts a new line.
        if (static_cast<float>(measured) + params.wrap_allowance >= static_cast<float>(params.wrap_width)) {
            std::optional<std::size_t> resume;
            // A break at a space drops the space: the line ends before it and reading goes back to
            // the unit after it. A space at unit 0 does not count.
            if (brk && brk->first > 0) {
                close(brk->first, brk->second, align);
                resume = brk->first + 1;
            } else if (p != chain.cur().start) {
                // Without a space to break at, the line ends before this unit, which is then read
                // again on the next line. A unit that is first in its segment stays even when too
                // wide, or it would be sent back for ever.
                close(p, pen, align);
                resume = p;
            }
            if (resume) {
                down();
                new_line(*resume);
                fresh();
                prev.reset();
                return *resume;
            }
        }
        pen += u;
        prev = code;
        at_start = false;
        return p + 1;
    }

    void mark(bool icon, std::size_t p, std::uint32_t id, std::int32_t width) {
        marks.push_back({icon, id, colour, chain.current, mark_x, width, p, at_start});
    }

    Layout run();
    void apply_marks();
};

Layout State::run() {
    line_height = font.line_height();
    // The advance of code 0x73 is the width used for a space, and for unit 64 after the first
    // position.
    space = font.advance(0x73);
    total_height = line_height;
    if (params.flags & kStartRight) {
        align = Align::Right;
    } else if (params.flags & kStartCentred) {
        align = Align::Centre;
    }
    const std::size_t n = std::min(text.size(), kMaxUnits);
    std::size_t p = 0;
    while (p < n) {
        const std::uint16_t ch = text[p];
        if (ch == 0) break;
        switch (ch) {
        case 4: case 5: case 6: case 7: case 12: case 14: case 15:
            ++p;
            break;
        case 1:
            if (align != Align::Left) {
                close(p, pen, align);
                new_line(p + 1);
                align = Align::Left;
                fresh();
            }
            ++p;
            break;
        case 2:
        case 3: {
            const Align want = ch == 2 ? Align::Centre : Align::Right;
            if (align != want) {
                // The text before the code is closed with the new alignment, and the pen runs on
                // into the next segment. At a segment's start there is nothing to close, so just
                // the alignment changes.
                if (p != chain.cur().start) {
                    close(p, pen, want);
                    new_line(p + 1);
                }
                align = want;
            }
            ++p;
            break;
        }
        case 8:
            for (std::size_t k = 0; k < 4; ++k) colour[k] = static_cast<float>(unit(p + 1 + k)) * (1.0f / 255.0f);
            coloured = 1;
            // Past kMaxMarks the code splits nothing, but segments opened later still take its
            // colour.
            if (marks.size() < kMaxMarks) mark(false, p, 0, 0);
            p = std::min(p + 5, n);
            break;
        case 9:
            if (align == Align::Left) {
                close(p, pen, align);
                // Stops are measured from the box's left edge, so the segment's own x counts. The
                // first stop in array order beyond that point wins: from 50, stops 40 and 60 give
                // 60. With none, the text goes on where it was.
                const float from = static_cast<float>(pen) + chain.cur().x;
                float x = from;
                for (std::uint16_t stop : params.tabs) {
                    if (stop != kNoStop && static_cast<float>(stop) > from) {
                        x = stop;
                        break;
                    }
                }
                new_line(p + 1);
                chain.cur().x = x;
                fresh();
            }
            ++p;
            break;
        case 10:
            if (align == Align::Left) {
                down();
            } else {
                // The new line is measured on its own, or centred lines after the first would drift.
                close(p, pen, align);
                down();
                new_line(p + 1);
            }
            fresh();
            ++p;
            break;
        case 11: {
            // The id's high 16 bits come first. An unknown icon, or one past kMaxMarks, takes its
            // three units and adds no width.
            const std::uint32_t id = (std::uint32_t{unit(p + 1)} << 16) + unit(p + 2);
            if (const auto width = icons ? icons(id) : std::nullopt; width && marks.size() < kMaxMarks) {
                const auto w = zvk_core::saturating_cast<std::int32_t>(*width);
                mark(true, p, id, w);
                pen += w;
            }
            p = std::min(p + 3, n);
            break;
        }
        case 32:
            // Set before place(), so that a space that does not fit can be the break itself.
            brk = std::pair{p, pen};
            p = place(p, space, ch);
            break;
        default:
            // Unlike a space, unit 64 gives no place to break.
            if (ch == 64 && p != 0) {
                p = place(p, space, ch);
            } else {
                const std::int32_t kern = prev ? font.kern(ch, *prev) : 0;
                p = place(p, kern + font.advance(ch), ch);
            }
            break;
        }
    }
    close(std::min(p, n), pen, align);
    apply_marks();

    Layout out;
    for (std::size_t s = 0; s != kNone; s = chain.segments[s].next) out.lines.push_back(chain.segments[s].line);
    out.placed = std::move(placed);
    out.width = zvk_core::saturating_cast<std::uint16_t>(widest);
    out.height = zvk_core::saturating_cast<std::uint16_t>(static_cast<float>(total_height));
    return out;
}

void State::apply_marks() {
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark m = marks[i];
        const std::size_t c = m.icon ? 3 : 5;
        Line& s = chain.segments[m.segment].line;
        const std::size_t end = std::size_t{s.start} + s.count;
        // Nothing was placed before the code in this segment, so its start moves past the code
        // instead of splitting.
        if (m.at_start) {
            // A code cut off by the text's end takes no more than its segment holds.
            const std::size_t take = std::min<std::size_t>(c, s.count);
            s.start = static_cast<std::uint16_t>(s.start + take);
            s.count = static_cast<std::uint16_t>(s.count - take);
            if (m.icon) {
                placed.push_back({m.id, s.x, s.y + params.icon_drop});
                s.x += static_cast<float>(m.width);
            } else {
                s.coloured = 1;
                s.colour = m.colour;
            }
            continue;
        }
        // The references below are taken after this insertion, which can move the segments in
        // memory; `s` is not used past it.
        const std::size_t after = chain.insert_after(m.segment, 0, {});
        Line& parent = chain.segments[m.segment].line;
        Line& n = chain.segments[after].line;
        const std::size_t start = std::min(m.position + c, end);
        n.start = static_cast<std::uint16_t>(start);
        n.count = static_cast<std::uint16_t>(end - start);
        n.y = parent.y;
        // For "A", an 8-wide icon and "B", with letters 10 wide, the parent keeps unit 0 and the
        // new segment starts at unit 4 with x 0 + 10 + 8 = 18.
        n.x = parent.x + static_cast<float>(m.mark_x) + (m.icon ? static_cast<float>(m.width) : 0.0f);
        parent.count = static_cast<std::uint16_t>(std::clamp<std::size_t>(m.position, parent.start, end) - parent.start);
        if (m.icon) {
            n.coloured = parent.coloured;
            n.colour = parent.colour;
            placed.push_back({m.id, parent.x + static_cast<float>(m.mark_x), parent.y + params.icon_drop});
        } else {
            n.coloured = 1;
            n.colour = m.colour;
        }
        // Later marks of this segment now lie in the new one, so their offsets are counted from
        // it: after a split at 10, a mark at 20 becomes 10.
        for (std::size_t j = i + 1; j < marks.size(); ++j) {
            if (marks[j].segment == m.segment) {
                marks[j].segment = after;
                marks[j].mark_x -= m.mark_x;
            }
        }
    }
}

}  // namespace

Layout layout(std::span<const std::uint16_t> text, const Metrics& font, const IconLookup& icons, const Params& params) {
    State state(font, icons, params, text);
    return state.run();
}

}  // namespace zvk_vrell::layout
