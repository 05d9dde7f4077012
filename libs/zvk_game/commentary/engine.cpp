/*
 * Turns posted events into lines of clips. `post` puts an event into one of a fixed number of
 * slots, or plays it straight away if its flags say so; `next` takes the best waiting slot past
 * the host's filter. Both end in `play`, which tries the variants in a weighted random order and
 * fixes the clips of the first that fits. The rings, `last`, `repeats` and `context` carry over
 * between lines, and one generator serves all steps, so the order of calls affects the outcome.
 */
#include "zvk_game/commentary/engine.hpp"

#include <algorithm>

namespace zvk_game::commentary {

namespace {

// A post may carry fewer values than its event reads; the rest count as 0.
std::uint32_t value_at(std::span<const std::uint32_t> values, std::size_t i) {
    return i < values.size() ? values[i] : 0;
}

// `next` sets the context from the host's filter: 2 admits rules 0 and 1, any other value rules 0
// and 2. A rule above 2 shuts the variant out.
bool context_allows(std::uint8_t rule, std::uint8_t context) {
    switch (rule) {
    case 0: return true;
    case 1: return context == 2;
    case 2: return context != 2;
    default: return false;
    }
}

// The slot that speaks first among those `admit` lets in.
template <class Admit>
std::optional<std::size_t> best_slot(const Engine& engine, Admit admit) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < kSlots; ++i) {
        const auto& slot = engine.slots[i];
        if (!slot || !admit(engine.events[slot->event])) continue;
        if (!best) {
            best = i;
            continue;
        }
        const auto& b = *engine.slots[*best];
        const std::uint16_t p = engine.events[slot->event].priority, bp = engine.events[b.event].priority;
        // At equal priority the newest post wins, as sequence numbers grow with each accepted
        // post.
        if (p > bp || (p == bp && slot->sequence > b.sequence)) best = i;
    }
    return best;
}

}  // namespace

Loaded Loaded::create(speech::Bank bank, std::string data_file, std::string label) {
    Loaded out{std::move(bank), std::move(data_file), std::move(label), {}, 0, std::nullopt};
    // 0xFF marks a place where no clip has been noted yet. A history of 0 leaves the ring empty,
    // and plays are then not noted.
    out.ring.assign(out.bank.history, 0xFF);
    return out;
}

Engine Engine::create(std::vector<speech::Event> events, std::vector<Loaded> banks, std::uint32_t seed) {
    Engine e;
    e.events = std::move(events);
    e.banks = std::move(banks);
    e.rng = Rng::create(seed);
    return e;
}

std::optional<std::size_t> Engine::find(std::uint16_t id) const {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].id == id) return i;
    return std::nullopt;
}

std::optional<Line> Engine::post(std::uint16_t id, Host& host, std::span<const std::uint32_t> values) {
    const auto found = find(id);
    if (!found) return std::nullopt;
    const speech::Event& event = events[*found];
    rng.step();
    // A roll equal to the chance passes: chance 0 still takes one post in 100.
    if (rng.percent() > event.chance) return std::nullopt;
    const auto free = free_slot(event.priority);
    if (!free) return std::nullopt;
    ++sequence;
    Slot slot;
    slot.values.reserve(1 + event.arguments);
    // The id takes place 0, so the post's first value is argument 1. With three arguments, {1, 32}
    // becomes {id, 1, 32, 0}.
    slot.values.push_back(id);
    for (std::size_t i = 0; i < event.arguments; ++i) slot.values.push_back(value_at(values, i));
    slot.event = *found;
    slot.sequence = sequence;
    if ((event.flags & speech::kAtOnce) == 0) {
        slots[*free] = std::move(slot);
        return std::nullopt;
    }
    // The event does not stay in the slot, but it needs one all the same: in a full queue the post
    // it displaces is lost.
    slots[*free].reset();
    if (auto line = play(slot, host)) return line;
    // `play` rolls anew each time, so a second try can succeed where the first found no variant.
    return play(slot, host);
}

std::optional<std::size_t> Engine::free_slot(std::uint16_t priority) const {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (!slots[i]) return i;
    // Takes the first slot that is not more important, not the least important one: with 7, 4 and
    // 2 waiting, a post of priority 4 replaces the 4. All slots are filled here, so reading them
    // is valid.
    for (std::size_t i = 0; i < kSlots; ++i)
        if (events[slots[i]->event].priority <= priority) return i;
    return std::nullopt;
}

std::optional<std::size_t> Engine::pick() const {
    if (last) {
        const auto found = find(*last);
        if (found && events[*found].follow_ups) {
            // A waiting follow-up of the last spoken event goes before all others, even those of
            // higher priority.
            const auto& ids = *events[*found].follow_ups;
            const auto followed = best_slot(*this, [&](const speech::Event& e) {
                return std::find(ids.begin(), ids.end(), e.id) != ids.end();
            });
            if (followed) return followed;
        }
    }
    return best_slot(*this, [](const speech::Event&) { return true; });
}

std::optional<Line> Engine::next(Host& host) {
    // Each pass empties a slot, so this ends within 16 passes.
    while (const auto picked = pick()) {
        Slot slot = std::move(*slots[*picked]);
        // Emptied before the host is asked, so a refused post is dropped and not offered again.
        slots[*picked].reset();
        const auto allowed = host.filter(events[slot.event].id);
        if (!allowed) continue;
        context = *allowed;
        // Posts older than the chosen one are stale now and go, unless their event is kept; this
        // happens even if no line comes of it.
        for (auto& other : slots)
            if (other && other->sequence < slot.sequence && (events[other->event].flags & speech::kKeep) == 0)
                other.reset();
        if (auto line = play(slot, host)) return line;
        return play(slot, host);
    }
    return std::nullopt;
}

std::optional<Line> Engine::play(const Slot& slot, Host& host) {
    const speech::Event& event = events[slot.event];
    // With a limit of 2, a third line in a row is refused until another event has spoken. 0 means
    // no limit.
    if (last == event.id && event.max_repeats != 0 && repeats >= event.max_repeats) return std::nullopt;
    // Asked once, ahead of the variants, because the host remembers what it is asked about.
    const MentionBits bits = mention_bits(event, slot.values, host);
    const std::vector<std::size_t> order = reorder(slot.event);
    const bool grouped = (event.flags & speech::kGroup) != 0;
    const std::uint16_t group = grouped ? group_of(event.group_rule, slot.values) : 0;
    for (const std::size_t v : order) {
        const speech::Variant& variant = event.variants[v];
        rng.step();
        // Unlike the roll in `post`, an equal roll fails, so a chance of 0 is never taken.
        if (rng.percent() >= variant.chance) continue;
        bool met = true;
        for (std::size_t l = 0; met && l < event.conditions.size() && l < variant.masks.size(); ++l) {
            const std::uint32_t mask = variant.masks[l];
            if (mask == 0) continue;
            const std::size_t a = event.conditions[l][0];
            // One common bit is enough: mask 6 accepts 4 but not 1. A condition on a missing
            // argument fails.
            met = a < slot.values.size() && (mask & slot.values[a]) != 0;
        }
        if (!met) continue;
        if (grouped && !(event.groups && v < event.groups->size() && (*event.groups)[v] == group)) continue;
        const auto choices = build(variant, slot.values, bits.set, bits.ignored);
        if (!choices) continue;
        Line line;
        line.id = event.id;
        for (const auto& [bank, clips] : *choices) {
            const std::uint16_t i = rng.draw(static_cast<std::uint32_t>(clips.size()), static_cast<std::uint16_t>(bank));
            line.clips.emplace_back(bank, clips[std::min<std::size_t>(i, clips.size() - 1)]);
        }
        // Noted only now that the whole line is settled, so a rejected variant leaves no trace in
        // the rings.
        for (const auto& [bank, clip] : line.clips) {
            Loaded& loaded = banks[bank];
            if (!loaded.ring.empty()) {
                loaded.ring[loaded.ring_pos] = static_cast<std::uint8_t>(clip);
                loaded.ring_pos = (loaded.ring_pos + 1) % loaded.ring.size();
            }
            if (loaded.available && clip < loaded.available->size()) (*loaded.available)[clip] = false;
        }
        // Must come before `last` is overwritten, or a change of event would not be seen.
        repeats = last == event.id ? repeats + 1 : 1;
        last = event.id;
        return line;
    }
    return std::nullopt;
}

std::vector<std::size_t> Engine::reorder(std::size_t event) {
    const auto& variants = events[event].variants;
    std::vector<std::uint32_t> weights;
    weights.reserve(variants.size());
    for (const auto& v : variants) weights.push_back(v.weight);
    return weighted_order(rng, weights);
}

std::optional<Choices> Engine::build(const speech::Variant& variant, std::span<const std::uint32_t> values,
                                     std::uint8_t mention_bits, std::uint8_t ignored_bits) const {
    if (variant.parts.size() > kMaxParts) return std::nullopt;
    if (!context_allows(variant.context, context)) return std::nullopt;
    // Bits that the variant masks in and the host does not ignore must agree. With mask 0xC0 and
    // wanted 0x80, mentions of 0xC0 differ in 0x40 and reject it.
    if ((variant.mention_mask & ~ignored_bits & (mention_bits ^ variant.mention_bits)) != 0) return std::nullopt;
    Choices out;
    out.reserve(variant.parts.size());
    for (const speech::Part& part : variant.parts) {
        const std::uint32_t a = value_at(values, part.argument);
        std::optional<std::size_t> bank;
        for (std::size_t b = 0; b < banks.size() && !bank; ++b) {
            const auto& t = banks[b].bank;
            if (t.key != part.bank) continue;
            // Kind 1 needs the bank of exactly this subject. Kinds 0 and 2 prefer a bank without
            // one and fall back to any bank with the key; higher kinds find none.
            if (part.kind == 1 ? (t.subject && *t.subject == a) : (part.kind <= 2 && !t.subject)) bank = b;
        }
        if (!bank && (part.kind == 0 || part.kind == 2))
            for (std::size_t b = 0; b < banks.size() && !bank; ++b)
                if (banks[b].bank.key == part.bank) bank = b;
        // One part without a bank or clip rejects the whole variant, so no line has a gap.
        if (!bank) return std::nullopt;
        auto clips = candidates(*bank, part, values);
        if (clips.empty()) return std::nullopt;
        out.emplace_back(*bank, std::move(clips));
    }
    return out;
}

std::vector<std::size_t> Engine::candidates(std::size_t bank, const speech::Part& part,
                                            std::span<const std::uint32_t> values) const {
    const Loaded& loaded = banks[bank];
    const auto& clips = loaded.bank.clips;
    // How many plays ago each clip was last heard (0 the newest), from one
    // pass over the ring instead of a search per clip.
    constexpr std::size_t kUnheard = 0xFFFF;
    std::array<std::uint16_t, 256> age;
    age.fill(kUnheard);
    const std::size_t h = loaded.ring.size();
    for (std::size_t i = 0; i < h; ++i) {
        // Walks back from the newest entry: with 4 places and `ring_pos` 1 it reads 0, 3, 2, 1.
        // The first hit of a clip is its latest play.
        const std::uint8_t c = loaded.ring[(loaded.ring_pos + h - 1 - i) % h];
        if (c != 0xFF && age[c] == kUnheard) age[c] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::size_t> out;
    std::optional<std::size_t> oldest;
    for (std::size_t c = 0; c < clips.size() && out.size() < kMaxCandidates; ++c) {
        const auto& tags = clips[c].tags;
        bool fits = true;
        for (std::size_t k = 0; fits && k < part.keys.size(); ++k) {
            const speech::PartKey& key = part.keys[k];
            // The tag is checked against 32 first, since a wider shift would be undefined.
            if (k >= tags.size() || tags[k] >= 32 || (key.mask >> tags[k] & 1) == 0) {
                fits = false;
            } else if (key.argument >= 1 && key.argument <= 253) {
                // Such a key also needs the tag's bit in the post's value; 0, 254 and 255 go by
                // the mask alone.
                fits = key.argument < values.size() && (values[key.argument] >> tags[k] & 1) != 0;
            }
        }
        if (!fits) continue;
        if (loaded.available && c < loaded.available->size() && !(*loaded.available)[c]) continue;
        if (c < age.size() && age[c] != kUnheard) {
            if (!oldest || age[c] > age[*oldest]) oldest = c;
            continue;
        }
        out.push_back(c);
    }
    // When all fitting clips were heard recently, the one heard longest ago is repeated rather
    // than saying nothing.
    if (out.empty() && oldest) out.push_back(*oldest);
    return out;
}

MentionBits mention_bits(const speech::Event& event, std::span<const std::uint32_t> values, Host& host) {
    MentionBits bits;
    const std::size_t n = std::min<std::size_t>(event.mentions.size(), 8);
    // Entries with an argument are asked first, as the host's answers depend on earlier questions.
    // The bit follows the entry's position, not the asking order: entry 2 has 0x20.
    for (const bool with_argument : {true, false}) {
        for (std::size_t i = 0; i < n; ++i) {
            const speech::Entry& entry = event.mentions[i];
            if ((entry[1] != 0) != with_argument) continue;
            const auto bit = static_cast<std::uint8_t>(0x80 >> i);
            switch (host.mention(entry, value_at(values, entry[1]))) {
            case Mention::Set: bits.set |= bit; break;
            case Mention::Ignored: bits.ignored |= bit; break;
            case Mention::Clear: break;
            }
        }
    }
    return bits;
}

std::uint16_t group_of(std::optional<std::uint32_t> rule, std::span<const std::uint32_t> values) {
    const std::uint32_t r = rule.value_or(0);
    std::uint16_t group = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        // Two bits of the rule per argument. Rule 9 gives argument 1 code 1 and argument 2 code 2;
        // the values 5 and 0xFFFFFFFF then make group 1.
        const std::uint32_t code = r >> (2 * i) & 3, v = value_at(values, i + 1);
        if ((code == 1 && v != 0) || (code == 2 && v != 0xFFFFFFFF)) group |= static_cast<std::uint16_t>(1u << i);
    }
    return group;
}

}  // namespace zvk_game::commentary
