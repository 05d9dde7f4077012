/*
 * Turns a stadium's flag commands into up to 64 slots, and each slot into a strip of cloth for a
 * given time. Loading empties the slots and feeds the parsed lines in order to the command
 * handler, which changes one slot, the slots in use or a setting of the whole set. Since a slot
 * can be named only once the flag count covers it, the count must come first in a definition. For
 * drawing, strip computes the vertices, mesh joins them with triangle indices, and model adds the
 * material and the placement.
 */
#include "zvk_render/flags.hpp"

#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_render::flags {
namespace {

// Radians per degree cut to six decimals: 90 degrees gives 1.57077. The tests compare transforms
// exactly against this value, so more digits would change results.
constexpr float degree = 0.017453f;

bool starts_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && zvk_core::eq_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

// A decimal number, or "inf" or "nan" in any case; the long "infinity" is
// not one of the definition text's numbers.
std::optional<float> number(std::string_view text) {
    std::string_view word = text;
    // The sign is skipped for the comparison alone; the parser gets the full text. So "-INF" goes
    // through and "-Infinity" is refused.
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    if (zvk_core::eq_ignore_ascii_case(word, "infinity")) return std::nullopt;
    return zvk_core::parse_f32(text);
}

// A float index cut towards zero, saturating, then taken as unsigned.
std::optional<std::uint32_t> float_index(std::string_view text) {
    const auto f = number(text);
    if (!f) return std::nullopt;
    // 1.9 gives 1 and NaN gives 0, while -1 becomes 4294967295, which lies past the last slot and
    // is refused there.
    return static_cast<std::uint32_t>(zvk_core::saturating_cast<std::int32_t>(*f));
}

// The span must hold at least N words, which callers ensure by checking the word count first. One
// bad number refuses the whole group.
template <std::size_t N>
std::optional<std::array<float, N>> floats(std::span<const std::string_view> args) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto f = number(args[i]);
        if (!f) return std::nullopt;
        out[i] = *f;
    }
    return out;
}

}  // namespace

const char* name(Group group) {
    switch (group) {
        case Group::Stadium: return "Stadium";
        case Group::Team1: return "Team1";
        case Group::Team2: return "Team2";
    }
    // Reached only by a value outside the three enumerators.
    return "Stadium";
}

FlagTexture texture(std::string_view text, const FlagNaming& naming) {
    std::optional<Group> group;
    const std::pair<std::string_view, Group> prefixes[] = {
        {"team1_", Group::Team1}, {"team2_", Group::Team2}, {"generic_", Group::Stadium}};
    for (const auto& [prefix, g] : prefixes) {
        // The name must be longer than the prefix, or removing it would leave an empty name.
        if (text.size() > prefix.size() && starts_ci(text, prefix)) {
            group = g;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    // The prefix is gone by now in either case, but its group counts only when teams are on. With
    // teams off, "team1_banner" has become "banner" and so can still be swapped for the stadium's
    // banner below.
    if (naming.teams != 0) return {std::string(text), group.value_or(Group::Stadium)};
    if (naming.keep_banner == 0 && zvk_core::eq_ignore_ascii_case(text, "banner")) {
        return {"Cwr_Banner", Group::Stadium};
    }
    return {std::string(text), Group::Stadium};
}

std::optional<std::uint32_t> int_(std::string_view text) {
    std::uint32_t base = 10;
    // The base prefix is read before the sign, so "0x-10" is -16 while "-0x10" fails at the x,
    // which is no decimal digit.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Magnitudes up to 2^63 (the most negative number) are in range.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    std::uint64_t value = 0;
    for (char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Tests before multiplying, so value never passes the limit or wraps. With
        // 922337203685477580 read so far, a next digit of 8 lands exactly on 2^63 and passes; a 9
        // is refused.
        if (value > (limit - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    if (!negative && value == limit) return std::nullopt;
    // Negates in unsigned arithmetic, where even 2^63 is well defined: 1 becomes all ones, so "-1"
    // gives 0xFFFFFFFF.
    if (negative) value = ~value + 1;
    return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> strip_triangles(std::uint32_t n) {
    std::vector<std::uint32_t> out;
    if (n < 2) return out;
    for (std::uint32_t k = 0; k + 2 < n; ++k) {
        // Odd triangles swap their first two corners to keep one winding along the strip: 0, 1, 2
        // is followed by 2, 1, 3. A strip of n vertices gives n - 2 triangles.
        if (k % 2 == 0) {
            out.insert(out.end(), {k, k + 1, k + 2});
        } else {
            out.insert(out.end(), {k + 1, k, k + 2});
        }
    }
    return out;
}

std::vector<std::string> WavyFlags::load(std::span<const std::uint8_t> definition, const FlagNaming& naming) {
    // The count goes back to 0 with the slots, so a definition without numflags cannot reach slots
    // of the previous one.
    count = 0;
    flags = {};
    std::vector<std::string> rejected;
    auto parsed = zvk_formats::text_defs::parse(zvk_formats::text_defs::Kind::Cli, definition);
    // Bytes that do not parse leave the set without flags and report no lines, so an empty result
    // does not prove that anything was read.
    if (!parsed) return rejected;
    const auto* lines = std::get_if<std::vector<zvk_formats::text_defs::CliLine>>(&*parsed);
    if (!lines) return rejected;
    for (const auto& line : *lines) {
        const std::string args = line.args.value_or("");
        if (!command(line.name, args, naming)) rejected.push_back(line.name + " " + args);
    }
    return rejected;
}

bool WavyFlags::command(std::string_view word, std::string_view args, const FlagNaming& naming) {
    const std::size_t dot = word.find('.');
    // 9 is the length of "wavyflags". A word without a dot fails here too, which keeps both substr
    // calls within the word.
    if (dot != 9 || !zvk_core::eq_ignore_ascii_case(word.substr(0, 9), "wavyflags")) return false;
    const std::string what = zvk_core::ascii_lower(word.substr(10));
    const std::vector<std::string_view> a = zvk_formats::text_defs::split_words(args);
    const std::size_t n = a.size();
    // Taken before the command runs, so a new count applies from the next command on. The cap
    // keeps the slots in bounds even if the public count was set higher.
    const std::size_t used = std::min<std::size_t>(count, slot_count);
    auto slot = [&](std::optional<std::uint32_t> index) -> Flag* {
        return index && *index < used ? &flags[*index] : nullptr;
    };

    // Each branch needs both its word and its argument count; a mismatch falls through to the
    // final refusal. Arguments are checked before anything is written, so a refused command
    // changes nothing.
    if (what == "pos" && n == 4) {
        Flag* f = slot(int_(a[0]));
        const auto xyz = floats<3>(std::span(a).subspan(1));
        if (!f || !xyz) return false;
        f->position = *xyz;
        return true;
    }
    if (what == "rot" && n == 2) {
        Flag* f = slot(int_(a[0]));
        const auto deg = number(a[1]);
        if (!f || !deg) return false;
        f->rotation = *deg;
        return true;
    }
    // Reaches just the slots in use now: a later, larger count adds slots that keep size 0.
    if (what == "size" && n == 2) {
        const auto wh = floats<2>(a);
        if (!wh) return false;
        for (std::size_t i = 0; i < used; ++i) flags[i].size = *wh;
        return true;
    }
    if (what == "size" && n == 3) {
        // This index is read as a float, so "1.9 2 3" sizes slot 1, whereas pos and rot refuse
        // such an index.
        Flag* f = slot(float_index(a[0]));
        const auto wh = floats<2>(std::span(a).subspan(1));
        if (!f || !wh) return false;
        f->size = *wh;
        return true;
    }
    if (what == "enable" && n == 1) {
        if (a[0] == "0" || zvk_core::eq_ignore_ascii_case(a[0], "false")) {
            enabled = false;
        } else if (a[0] == "1" || zvk_core::eq_ignore_ascii_case(a[0], "true")) {
            enabled = true;
        } else {
            return false;
        }
        return true;
    }
    if (what == "texture" && n == 2) {
        FlagTexture t = texture(a[1], naming);
        Flag* f = slot(int_(a[0]));
        if (!f) return false;
        f->texture = std::move(t);
        return true;
    }
    if (what == "winddir" && n == 1) {
        const auto deg = number(a[0]);
        if (!deg) return false;
        // The direction is kept for the banners' wave and also turns the flags in use, so a rot
        // for one flag must come after it to last.
        wind_dir = *deg;
        for (std::size_t i = 0; i < used; ++i) flags[i].rotation = *deg;
        return true;
    }
    if (what == "numflags" && n == 1) {
        const auto number = int_(a[0]);
        if (!number) return false;
        // "-1" arrives as 4294967295 and so gives 64. Lowering the count leaves the slots above it
        // as they are.
        count = std::min<std::uint32_t>(*number, slot_count);
        return true;
    }
    if (what == "flagtype" && n == 2) {
        Flag* f = slot(int_(a[0]));
        if (!f) return false;
        // Any other type word is accepted and leaves the flag as it was.
        if (zvk_core::eq_ignore_ascii_case(a[1], "banner")) f->banner = true;
        if (zvk_core::eq_ignore_ascii_case(a[1], "pennant")) f->banner = false;
        return true;
    }
    if ((what == "windparams" || what == "windparamsbanner") && n == 6) {
        const auto p = floats<6>(a);
        if (!p) return false;
        (what == "windparams" ? wind : banner_wind) = *p;
        return true;
    }
    if (what == "lighttransfer" && n == 1) {
        const auto v = number(a[0]);
        if (!v) return false;
        for (std::size_t i = 0; i < used; ++i) flags[i].light = *v;
        return true;
    }
    if (what == "lighttransfer" && n == 2) {
        Flag* f = slot(float_index(a[0]));
        const auto v = number(a[1]);
        if (!f || !v) return false;
        f->light = *v;
        return true;
    }
    return false;
}

Strip WavyFlags::strip(std::size_t index, double t) const {
    const Flag& flag = flags[index];
    const float w = flag.size[0];
    const float h = flag.size[1];
    const std::array<float, 6>& p = flag.banner ? banner_wind : wind;
    // A banner hangs from y 0 to -h and is centred on x 0; a pennant is centred on y 0 and starts
    // at x 0, its pole.
    const float y0 = flag.banner ? 0.0f : 0.5f * h;
    const float y1 = flag.banner ? -h : h * -0.5f;
    const float c = flag.banner ? 0.5f * w : 0.0f;
    float o1 = static_cast<float>(-static_cast<double>(p[0]) * t);
    float o2 = static_cast<float>(-static_cast<double>(p[1]) * t);
    // 6.28318 is a full turn in radians, so a frequency of 1/6 repeats the wave every 6 units of
    // length.
    const float k1 = 6.28318f * p[2];
    const float k2 = 6.28318f * p[3];
    // The place in the stadium shifts the phase, so flags apart from each other need not wave in
    // step.
    const float ph = flag.position[2] + flag.position[0];
    if (flag.banner) {
        const float g = wind_dir * degree;
        const float f = flag.rotation * degree;
        // This is the cosine of the angle between wind and banner. Beyond 90 degrees both waves
        // run the other way, as with wind 180 and rotation 0, where d is -1. From about 84 to 90
        // degrees only the first is reversed.
        const float d = std::cos(g) * std::cos(f) + std::sin(g) * std::sin(f);
        if (d < 0) {
            o1 = -o1;
            o2 = -o2;
        } else if (std::fabs(d) < 0.1f) {
            o1 = -o1;
        }
    }
    // 0.04347826 is 1/23, since 24 columns have 23 gaps: at width 4 the last column lands at 4.
    const float s = 0.04347826f * w;
    // Scales a pennant's wave from nothing at the pole to its full height at the free edge, half
    // of it midway.
    const float r = 1.0f / w;
    Strip out;
    for (std::size_t i = 0; i < columns; ++i) {
        const float x = static_cast<float>(i) * s - c;
        const float q = ph + x;
        const float e1 = p[4] * static_cast<float>(std::sin(static_cast<double>((o1 + q) * k1)));
        const float e2 = p[5] * static_cast<float>(std::sin(static_cast<double>((q + o2) * k2)));
        const float e = e1 + e2;
        // The step is slightly more than 4096 / 46, so the last column floors to 4096 and u
        // reaches exactly 1. Column 1 gives 178 / 4096.
        const auto u = static_cast<float>(std::floor(static_cast<double>(2 * i) * 89.0434799194336) / 4096.0);
        if (flag.banner) {
            out.positions[2 * i] = {x, y0, 0.0f};
            // The bottom edge takes the whole wave and the top edge none, with cloth stretched
            // between them.
            out.positions[2 * i + 1] = {x, y1, e};
        } else {
            // A width of 0 (or one whose reciprocal overflows) leaves the
            // pennant flat rather than NaN or infinite.
            const float z = std::isfinite(r) ? x * e * r : 0.0f;
            out.positions[2 * i] = {x, y0, z};
            out.positions[2 * i + 1] = {x, y1, z};
        }
        out.uvs[2 * i] = {u, 0.0f};
        out.uvs[2 * i + 1] = {u, 1.0f};
    }
    return out;
}

zvk_assets::model::Mesh WavyFlags::mesh(std::size_t index, double t) const {
    const Strip s = strip(index, t);
    zvk_assets::model::Mesh m;
    m.positions.assign(s.positions.begin(), s.positions.end());
    m.uvs.assign(s.uvs.begin(), s.uvs.end());
    // The indices do not depend on time, so a later frame can replace the vertices alone.
    m.indices = strip_triangles(2 * columns);
    m.material = 0;
    m.child = 0;
    m.two_sided = true;
    return m;
}

zvk_assets::model::Model WavyFlags::model(std::size_t index, const std::string& texture_file, double t) const {
    const Flag& flag = flags[index];
    zvk_assets::model::Model m;
    m.name = "wavyflags/" + std::to_string(index);
    zvk_assets::model::Material material;
    material.name = flag.texture ? flag.texture->name : std::string();
    material.texture = texture_file;
    material.flag16 = false;
    material.flag17 = false;
    material.flag18 = true;
    material.flag19_clear = true;
    // Packs 10 into the low byte and 3 into the next, 778 in all.
    material.mode = 10 | (3 << 8);
    material.old_flags = true;
    m.materials.push_back(std::move(material));
    m.meshes.push_back(mesh(index, t));
    const float a = flag.rotation * -degree;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const auto& pos = flag.position;
    // The last four entries carry the position. The negated angle sends the strip's x axis to +z
    // at a rotation of 90 degrees.
    m.transform = {ca, 0, -sa, 0, 0, 1, 0, 0, sa, 0, ca, 0, pos[0], pos[1], pos[2], 1};
    return m;
}

}  // namespace zvk_render::flags
