#include "zvk_formats/cs_script.hpp"

#include <array>
#include <functional>

#include "zvk_formats/text_scan.hpp"
#include "zvk_formats/util.hpp"

// Comments run from "#" to the line feed; heads need NAME in capitals; a body
// line counts only when it reads as
//   ^\s*(\w+)\s*=\s*(.+?)\s*$
// that is a word key, an equals sign and at least one character after it.

namespace zvk_formats::cs_script {

namespace {

using text_scan::regex_space;
using text_scan::skip_while;

struct KeyLine {
    std::string_view key;
    std::string_view value;  // trimmed, quotes not yet removed
};

std::optional<KeyLine> key_line(std::string_view line) {
    const std::size_t key_start = skip_while(line, 0, regex_space);
    const std::size_t key_end = skip_while(line, key_start, text_scan::word_char);
    if (key_end == key_start) return std::nullopt;
    const std::size_t eq = skip_while(line, key_end, regex_space);
    if (eq >= line.size() || line[eq] != '=') return std::nullopt;
    // `.+?` needs one character, white space included: "K = " stores "".
    if (eq + 1 == line.size()) return std::nullopt;
    return KeyLine{line.substr(key_start, key_end - key_start), text_scan::trim(line.substr(eq + 1), regex_space)};
}

std::string_view strip_quotes(std::string_view v) {
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return v;
}

// Where each key of a block stands in its entries: open addressing over
// entry indices, sized once from the body's line count (a bound on its keys),
// so that a repeated key is found without a scan or an allocation.
class KeyIndex {
public:
    KeyIndex(const Block& block, std::size_t max_keys) : block_(block) {
        // Places are 32-bit to keep the table small; a body of four billion
        // lines is only searched.
        if (max_keys >= empty) return;
        std::size_t size = 16;
        while (size < 2 * max_keys) size *= 2;
        slots_.resize(size);
    }

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    void prefetch(std::size_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // The place of `key`, or `block.entries.size()` when it is new, which the
    // caller then appends.
    std::size_t find_or_add(std::string_view key, std::size_t hash) {
        const std::size_t count = block_.entries.size();
        if (slots_.empty()) return linear_find(key);
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t s = hash & mask;
        while (slots_[s].place != empty) {
            if (slots_[s].tag == tag && block_.entries[slots_[s].place].first == key) return slots_[s].place;
            s = (s + 1) & mask;
        }
        slots_[s] = {tag, static_cast<std::uint32_t>(count)};
        return count;
    }

private:
    static constexpr std::uint32_t empty = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t tag = 0;  // high bits of the key's hash
        std::uint32_t place = empty;
    };

    std::size_t linear_find(std::string_view key) const {
        for (std::size_t i = 0; i < block_.entries.size(); ++i)
            if (block_.entries[i].first == key) return i;
        return block_.entries.size();
    }

    const Block& block_;
    std::vector<Slot> slots_;
};

struct Pending {
    std::string key;
    std::string_view value;
    std::size_t hash = 0;
};

Block read_block(const text_scan::BlockMatch& m) {
    Block block{text_scan::to_upper(m.kind), std::string(m.name), {}};
    const std::vector<std::string_view> lines = util::split_lines(m.body);
    KeyIndex index(block, lines.size());
    const auto store = [&](Pending& p) {
        const std::size_t place = index.find_or_add(p.key, p.hash);
        std::string value(strip_quotes(p.value));
        if (place == block.entries.size()) {
            block.entries.emplace_back(std::move(p.key), std::move(value));
        } else {
            block.entries[place].second = std::move(value);
        }
    };
    // Keys are hashed a few lines before they are stored, so that the
    // table's cache misses of a large block overlap instead of queueing.
    constexpr std::size_t ahead = 16;
    std::array<Pending, ahead> ring;
    std::size_t first = 0, waiting = 0;
    for (std::string_view line : lines) {
        const std::optional<KeyLine> kl = key_line(line);
        if (!kl) continue;
        if (waiting == ahead) {
            store(ring[first]);
            first = (first + 1) % ahead;
            --waiting;
        }
        Pending& p = ring[(first + waiting++) % ahead];
        p.key = text_scan::to_upper(kl->key);
        p.value = kl->value;
        p.hash = KeyIndex::hash(p.key);
        index.prefetch(p.hash);
    }
    for (; waiting > 0; --waiting, first = (first + 1) % ahead) store(ring[first]);
    return block;
}

}  // namespace

std::optional<std::string_view> Block::get(std::string_view key) const {
    for (const auto& [k, v] : entries)
        if (k == key) return std::string_view(v);
    return std::nullopt;
}

std::vector<Block> parse(std::span<const std::uint8_t> bytes) {
    const std::string text = text_scan::strip_comments(util::latin1(bytes), false, "\r\n");
    std::vector<Block> blocks;
    text_scan::for_each_block(text, false, [&](const text_scan::BlockMatch& m) { blocks.push_back(read_block(m)); });
    return blocks;
}

}  // namespace zvk_formats::cs_script
