/*
 * Turns string ids into texts held in numbered slots. acquire goes from id to string number
 * through the index, and hold then either counts one more holder of a filled slot or fills it,
 * copying the table's text or having build expand the inserts. build reaches other strings through
 * string_insert, which goes back into hold one level deeper, copies the result and releases it.
 * The depth passed along and the shared count inserted_ bound that recursion. switch_table swaps
 * the table and refills held slots in place.
 */
#include "zvk_vrell/text/strings.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"

namespace zvk_vrell::text {

namespace {

using zvk_core::fail;
using zvk_formats::sts::Entry;
using zvk_formats::sts::Insert;

constexpr std::uint16_t kTab = 9;
constexpr std::uint32_t kSwedish = 0xE1F165CA;
constexpr std::uint32_t kFrench = 0x191B6ACB;
constexpr std::uint32_t kVs = 0x1E83FA9C;  // the name hash of "VS"

// Formats of formatted inserts.
constexpr std::uint32_t kStringFormat = 0xA9CD9885;
constexpr std::uint32_t kNumbersFormat = 0x8D6F92D2;
constexpr std::uint32_t kScoresFormat = 0x29691E0A;
constexpr std::uint32_t kScoresIdsFirstFormat = 0xE0B0BFC2;

// A dump shows about 42 bytes: two digits cost 2, a comma 1.
constexpr int kDumpBudget = 124;

void append(Units& out, std::string_view ascii) {
    for (char c : ascii) out.push_back(static_cast<std::uint8_t>(c));
}

// Writes hex pairs until the budget runs out, then stops without the closing parenthesis. A byte
// and its comma cost 3: 41 bytes cost 122, as the last has no comma, and are closed; 42 cost 125
// and are left open.
void dump(Units& out, const Value& v) {
    // Widened first, as the two 16-bit factors would otherwise be multiplied as int, which 65535 *
    // 65535 overflows.
    const std::uint64_t n = std::uint64_t{v.count} * v.size;
    append(out, "(");
    int budget = kDumpBudget;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint8_t b = k < v.bytes.size() ? v.bytes[k] : 0;
        append(out, fmt::format("{:02x}", b));
        budget -= 2;
        if (k + 1 < n) {
            append(out, ",");
            budget -= 1;
        }
        if (budget <= 0) return;
    }
    append(out, ")");
}

}  // namespace

std::uint32_t Value::word_at(std::size_t at) const {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k)
        if (at + k < bytes.size()) w |= static_cast<std::uint32_t>(bytes[at + k]) << (8 * k);
    return w;
}

std::uint32_t Value::word() const { return word_at(12); }

std::string Failure::text() const {
    switch (kind) {
        case Kind::UnknownId: return fmt::format("unknown string id {:#010x}", id);
        case Kind::BadEntry: return fmt::format("bad string entry {:#010x} + {}", id, offset);
        case Kind::UnknownValueType: return fmt::format("unknown value type {}", type);
        case Kind::NestingTooDeep: return "string inserts nested too deeply";
    }
    return {};
}

// Floors at each step, so tenths are cut off, not rounded: 75.25 gives 1 minute, 15 whole seconds
// and tenth 2. A negative time borrows from the minutes, -0.5 becoming minute -1 and 59.5 seconds.
std::string time(float seconds, const Values& values) {
    const float minutes = std::floor(seconds * 0.016666668f);
    const float r = seconds - 60.0f * minutes;
    const float whole = std::floor(r);
    const float tenths = std::floor((r - whole) * 10.0f);
    const auto m = zvk_core::saturating_cast<std::int32_t>(minutes);
    const auto s = zvk_core::saturating_cast<std::int32_t>(whole);
    const auto t = zvk_core::saturating_cast<std::int32_t>(tenths);
    const auto language = values.value(kLanguageKey);
    const std::uint32_t hash = language ? language->word_at(0) : 0;
    if (hash == kSwedish) return fmt::format("{}:{:02},{:01}", m, s, t);
    if (hash == kFrench) return fmt::format("{}'{:02}\"{:01}", m, s, t);
    return fmt::format("{}:{:02}.{:01}", m, s, t);
}

Strings Strings::create(std::span<const zvk_formats::sts::SdxEntry> entries, zvk_formats::sts::Sts table) {
    Strings s;
    for (const auto& e : entries) {
        if (e[1] != table.table) continue;
        const IndexRecord r{e[0], static_cast<std::uint16_t>(e[2]), e[3]};
        s.index_.push_back(r);
        s.by_id_.try_emplace(r.id, r.string);
        s.by_string_.try_emplace(r.string, r.flags);
    }
    // Sized before the move below, which takes the entries out of the parameter.
    s.slots_.resize(table.entries.size());
    s.table_ = std::move(table);
    return s;
}

std::optional<std::uint32_t> Strings::string_of(std::uint32_t id) const {
    const auto it = by_id_.find(id);
    if (it == by_id_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint16_t> Strings::flags_of(std::uint32_t string) const {
    const auto it = by_string_.find(string);
    if (it == by_string_.end()) return std::nullopt;
    return it->second;
}

// The offset counts on from the id's string, so the flags are looked up for the string reached: id
// 1 at string 0 with offset 1 uses string 1 and that string's own record.
Held Strings::acquire(std::uint32_t id, std::uint32_t offset, const Values& values) {
    const auto first = string_of(id);
    if (!first) return fail(Failure{Failure::Kind::UnknownId, id});
    const std::uint32_t n = *first + offset;
    const auto flags = flags_of(n);
    if (!flags || !valid(n)) return fail(Failure{Failure::Kind::BadEntry, id, offset});
    return hold(n, *flags, values, 0);
}

// A number past the slots or a slot without text is ignored, so a surplus release changes nothing.
// The last holder's release frees the text.
void Strings::release(std::uint32_t n) {
    if (n >= slots_.size()) return;
    Slot& slot = slots_[n];
    if (!slot.text) return;
    if (slot.holders <= 1) {
        slot.text.reset();
        slot.holders = 0;
    } else {
        --slot.holders;
    }
}

void Strings::switch_table(zvk_formats::sts::Sts table, const Values& values) {
    table_ = std::move(table);
    // The held slots are all emptied before the first is rebuilt. hold would otherwise take a
    // filled slot as it stands, and an insert could copy the old language's text into a new one.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> held;
    for (std::uint32_t n = 0; n < slots_.size(); ++n) {
        if (!slots_[n].text || !valid(n)) continue;
        held.emplace_back(n, slots_[n].holders);
        slots_[n].text.reset();
    }
    for (const auto& [n, holders] : held) {
        (void)hold(n, flags_of(n).value_or(0), values, 0);
        // hold has counted a holder of its own, 2 becoming 3 for instance, so the saved count is
        // put back.
        slots_[n].holders = holders;
    }
}

// Success adds one holder and returns the slot number; a missing value gives success without a
// number and adds none. The flags are the caller's, not looked up here.
Held Strings::hold(std::uint32_t n, std::uint16_t flags, const Values& values, std::uint32_t depth) {
    // Slots were made for the table at creation; another language's table
    // may be longer or shorter.
    if (!valid(n)) return fail(Failure{Failure::Kind::BadEntry, n, 0});
    if (depth == 0) inserted_ = 0;
    if (slots_[n].text) {
        if (!(flags & kRebuild)) {
            ++slots_[n].holders;
            return n;
        }
        slots_[n].text.reset();
    }
    const Entry& entry = table_.entries[n];
    Units text;
    // The mask must leave 0x2 alone: the fill flag set and kNoInserts clear. Depth is checked
    // inside this branch, so a text copied as it stands passes at any depth.
    if ((flags & (kFillInserts | kNoInserts)) == kFillInserts && !entry.inserts.empty()) {
        if (depth > kMaxDepth) return fail(Failure{Failure::Kind::NestingTooDeep});
        auto built = build(entry, values, depth);
        if (!built) return fail(built.error());
        if (!*built) return std::optional<std::uint32_t>{};
        text = std::move(**built);
    } else {
        text = entry.text;
    }
    // A nested build may have held this slot meanwhile; the outer text wins.
    slots_[n].text = std::move(text);
    ++slots_[n].holders;
    return n;
}

zvk_core::Result<bool, Failure> Strings::string_insert(std::uint32_t id, const Values& values, Units& out,
                                                       std::uint32_t depth) {
    // Both ids stand for no string: nothing is appended, and that is no error.
    if (id == 0 || id == 0xFFFFFFFF) return false;
    const auto s = string_of(id);
    if (!s) return fail(Failure{Failure::Kind::UnknownId, id});
    const auto flags = flags_of(*s);
    if (!flags || !valid(*s)) return fail(Failure{Failure::Kind::BadEntry, id, 0});
    if (++inserted_ > kMaxInsertedStrings) return fail(Failure{Failure::Kind::NestingTooDeep});
    auto held = hold(*s, *flags, values, depth + 1);
    if (!held) return fail(held.error());
    if (!*held) return false;
    const Units& text = *slots_[**held].text;
    // Copied before the release, which frees the text when nobody else holds the slot.
    out.insert(out.end(), text.begin(), text.end());
    release(**held);
    return true;
}

// Copies the text up to each insert's position, appends the value and goes on from there. One
// missing value abandons the whole text: the result is empty, not an error.
zvk_core::Result<std::optional<Units>, Failure> Strings::build(const Entry& entry, const Values& values,
                                                                std::uint32_t depth) {
    const Entry& e = entry;
    Units out;
    std::size_t p = 0;
    const std::size_t len = e.text.size();
    for (const Insert& in : e.inserts) {
        // p never moves back and stays within the text. For abcdef with inserts at 4, 1 and 6 it
        // becomes 4, 4 and 6, so the second value directly follows the first.
        const std::size_t to = std::clamp<std::size_t>(in.position, p, std::max(p, len));
        out.insert(out.end(), e.text.begin() + static_cast<std::ptrdiff_t>(std::min(p, len)),
                   e.text.begin() + static_cast<std::ptrdiff_t>(std::min(to, len)));
        p = to;
        const auto v = values.value(in.key);
        if (!v) return std::optional<Units>{};
        const std::uint32_t u = v->word_at(0);
        if (!(in.flags & 1)) {
            const std::uint8_t b = v->bytes.empty() ? 0 : v->bytes[0];
            switch (v->type) {
                case 0: append(out, fmt::format("{}", b)); break;
                case 1: append(out, fmt::format("{}", static_cast<std::uint16_t>(u))); break;
                case 2:
                case 3: append(out, fmt::format("{}", u)); break;
                case 4: append(out, fmt::format("{}", static_cast<std::int8_t>(b))); break;
                case 5: append(out, fmt::format("{}", static_cast<std::int16_t>(u))); break;
                case 6:
                case 7: append(out, fmt::format("{}", static_cast<std::int32_t>(u))); break;
                case 8: append(out, time(std::bit_cast<float>(u), values)); break;
                case 9: dump(out, *v); break;
                default: return fail(Failure{Failure::Kind::UnknownValueType, 0, 0, v->type});
            }
            continue;
        }
        auto string = [&](std::uint32_t id) { return string_insert(id, values, out, depth); };
        auto score = [&](std::uint32_t s) {
            out.push_back(kTab);
            // An all-ones score is left blank, but its tab has been written, so later columns keep
            // their places.
            if (s != 0xFFFFFFFF) append(out, fmt::format("{}", s));
        };
        switch (in.format) {
            case kStringFormat: {
                if (auto r = string(u); !r) return fail(r.error());
                break;
            }
            case kNumbersFormat: {
                auto r = string(u);
                if (!r) return fail(r.error());
                if (!*r) break;
                for (std::size_t at = 4; at <= 20; at += 4) {
                    out.push_back(kTab);
                    append(out, fmt::format("{}", static_cast<std::int32_t>(v->word_at(at))));
                }
                break;
            }
            case kScoresFormat:
            case kScoresIdsFirstFormat: {
                const bool ids_first = in.format == kScoresIdsFirstFormat;
                // Ids first means id, id, score, score at bytes 0, 4, 8 and 12; otherwise id,
                // score, id, score.
                const std::uint32_t first = u, second = v->word_at(ids_first ? 4 : 8);
                const std::uint32_t first_score = v->word_at(ids_first ? 8 : 4), second_score = v->word();
                // Gives first, tab, score, tab, VS text, tab, second, tab, score. A string that
                // yields nothing ends the loop, and what was appended before it stays.
                for (int step = 0; step < 3; ++step) {
                    if (step == 1) out.push_back(kTab);
                    auto r = string(step == 0 ? first : step == 1 ? kVs : second);
                    if (!r) return fail(r.error());
                    if (!*r) break;
                    if (step == 0) score(first_score);
                    if (step == 1) out.push_back(kTab);
                    if (step == 2) score(second_score);
                }
                break;
            }
            default: break;
        }
    }
    // This last stretch ends at the first zero unit; the stretches before inserts are copied
    // whole.
    for (std::size_t k = p; k < len && e.text[k] != 0; ++k) out.push_back(e.text[k]);
    return std::optional<Units>{std::move(out)};
}

}  // namespace zvk_vrell::text
