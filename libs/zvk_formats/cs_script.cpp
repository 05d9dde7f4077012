#include "zvk_formats/cs_script.hpp"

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
// entry indices, so that a repeated key is found without a scan and a key
// costs no allocation of its own.
class KeyIndex {
public:
    explicit KeyIndex(const Block& block) : block_(block), slots_(16) {}

    // The place of `key`, or `block.entries.size()` when it is new, which the
    // caller then appends.
    std::size_t find_or_add(std::string_view key) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const std::size_t hash = std::hash<std::string_view>{}(key);
        Slot& slot = slots_[slot_of(key, hash)];
        if (slot.place != empty) return slot.place;
        slot = {hash, block_.entries.size()};
        ++used_;
        return slot.place;
    }

private:
    static constexpr std::size_t empty = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t hash = 0;
        std::size_t place = empty;
    };

    std::size_t slot_of(std::string_view key, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = hash & mask;
        while (slots_[s].place != empty &&
               (slots_[s].hash != hash || block_.entries[slots_[s].place].first != key)) {
            s = (s + 1) & mask;
        }
        return s;
    }

    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.place == empty) continue;
            std::size_t s = slot.hash & mask;
            while (slots_[s].place != empty) s = (s + 1) & mask;
            slots_[s] = slot;
        }
    }

    const Block& block_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

Block read_block(const text_scan::BlockMatch& m) {
    Block block{text_scan::to_upper(m.kind), std::string(m.name), {}};
    KeyIndex index(block);
    for (std::string_view line : util::split_lines(m.body)) {
        const std::optional<KeyLine> kl = key_line(line);
        if (!kl) continue;
        std::string key = text_scan::to_upper(kl->key);
        std::string value(strip_quotes(kl->value));
        const std::size_t place = index.find_or_add(key);
        if (place == block.entries.size()) {
            block.entries.emplace_back(std::move(key), std::move(value));
        } else {
            block.entries[place].second = std::move(value);
        }
    }
    return block;
}

}  // namespace

std::optional<std::string_view> Block::get(std::string_view key) const {
    for (const auto& [k, v] : entries)
        if (k == key) return std::string_view(v);
    return std::nullopt;
}

std::vector<Block> parse(std::span<const std::uint8_t> bytes) {
    const std::string text = text_scan::strip_comments(util::latin1(bytes), false);
    std::vector<Block> blocks;
    text_scan::for_each_block(text, false, [&](const text_scan::BlockMatch& m) { blocks.push_back(read_block(m)); });
    return blocks;
}

}  // namespace zvk_formats::cs_script
