// The layer data: objects, their kind fields, identifier and flags, then
// items (chunks and child objects) up to a closing word below 2. Children
// nest without limit, so open objects live on an explicit stack.
#include <optional>

#include <fmt/format.h>

#include "zvk_formats/vso.hpp"

namespace zvk_formats::vso {

namespace {

using util::Error;
using util::fail;
using util::Result;

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t tag(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

constexpr std::uint32_t kAspdEnd = tag("ASPd");

struct KindFields {
    std::uint32_t tag;
    std::uint32_t fields;
};
constexpr KindFields kKinds[] = {
    {tag("NULL"), 0}, {tag("BMNU"), 1}, {tag("SPRT"), 10}, {tag("TEXT"), 4}, {tag("CMRA"), 14}, {tag("MODL"), 2},
    {tag("PUPT"), 5}, {tag("ASPT"), 11}, {tag("PTCL"), 0}, {tag("KHHC"), 3}, {tag("SLDR"), 4}, {tag("PMNU"), 4},
};

std::optional<std::uint32_t> kind_fields(std::uint32_t word) {
    for (const KindFields& k : kKinds) {
        if (k.tag == word) return k.fields;
    }
    return std::nullopt;
}

// Chunks whose length does not depend on their words.
struct FixedChunk {
    std::uint32_t tag;
    std::uint32_t words;
};
constexpr FixedChunk kFixedChunks[] = {
    {tag("POS "), 3}, {tag("POSX"), 1}, {tag("POSY"), 1}, {tag("POSZ"), 1}, {tag("HEAD"), 1},
    {tag("OVNT"), 2}, {tag("SIZE"), 2}, {tag("TEXt"), 1}, {tag("BMNE"), 2}, {tag("SLDE"), 2},
};

bool is_chunk(std::uint32_t word) {
    for (const FixedChunk& c : kFixedChunks) {
        if (c.tag == word) return true;
    }
    return word == tag("COL ") || word == tag("UDTA") || word == tag("BMNP") || word == tag("ASPD");
}

std::string letters(std::uint32_t word, bool trim) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((word >> shift) & 0xFF));
    if (trim) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    return s;
}

Error unknown_tag(std::uint32_t word, std::uint64_t at) {
    return Error::msg(fmt::format("unknown layer tag {:#010x} at data+{:#x}", word, at));
}

// The word at `at`, or nothing past the end of the data.
std::optional<std::uint32_t> word_at(Bytes data, std::uint64_t at) {
    auto w = util::u32_at(data, at);
    if (!w) return std::nullopt;
    return *w;
}

// `count` words from `at`, checked against the data before anything is
// reserved.
Result<std::vector<std::uint32_t>> words_at(Bytes data, std::uint64_t at, std::uint64_t count) {
    if (at > data.size() || !util::fits(data, static_cast<std::size_t>(at), count, 4)) {
        return fail(Error::truncated(static_cast<std::size_t>(at), static_cast<std::size_t>(4 * count)));
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = util::le32(data.data() + at + 4 * k);
    return out;
}

// The chunk whose tag word sits at `at`; `end` moves past its words.
Result<Layer> read_chunk(Bytes data, std::uint32_t word, std::uint64_t at, std::uint64_t& end) {
    const std::uint64_t first = at + 4;
    std::uint64_t count = 0;
    bool known = false;
    for (const FixedChunk& c : kFixedChunks) {
        if (c.tag == word) {
            count = c.words;
            known = true;
        }
    }
    if (!known) {
        if (word == tag("ASPD")) {
            std::uint64_t p = first;
            for (;;) {
                auto w = word_at(data, p);
                if (!w) return fail(Error::msg("ASPD without its end tag"));
                p += 4;
                if (*w == kAspdEnd) break;
            }
            count = (p - first) / 4;
        } else {
            auto lead = util::u32_at(data, first);
            if (!lead) return fail(lead.error());
            if (word == tag("COL ")) count = *lead == 4 ? 5 : 2;
            else if (word == tag("UDTA")) count = std::uint64_t{*lead} + 2;
            else count = *lead < 2 ? 2 : 1;  // BMNP
        }
    }
    auto words = words_at(data, first, count);
    if (!words) return fail(words.error());
    Layer chunk;
    chunk.type = Layer::Type::Chunk;
    chunk.name = letters(word, true);
    chunk.words = std::move(*words);
    end = first + 4 * count;
    return chunk;
}

// The object header at `at` (tag already known to be a kind): its fields
// and two further words; `end` moves past them.
Result<Layer> read_header(Bytes data, std::uint32_t word, std::uint32_t fields, std::uint64_t at, std::uint64_t& end) {
    auto words = words_at(data, at + 4, std::uint64_t{fields} + 2);
    if (!words) {
        // Name the first word that is missing, as a plain read would.
        for (std::uint64_t k = 0; k < std::uint64_t{fields} + 2; ++k) {
            if (!word_at(data, at + 4 + 4 * k)) return fail(Error::truncated(static_cast<std::size_t>(at + 4 + 4 * k), 4));
        }
        return fail(words.error());
    }
    Layer obj;
    obj.kind = letters(word, false);
    obj.identifier = (*words)[fields];
    obj.flags = (*words)[fields + 1];
    words->resize(fields);
    obj.fields = std::move(*words);
    end = at + 4 + 4 * (std::uint64_t{fields} + 2);
    return obj;
}

// One object and everything under it, from `at`; the closing word is the
// one just before the result's `end`.
Result<Layer> read_object(Bytes data, std::uint64_t at) {
    auto word = util::u32_at(data, at);
    if (!word) return fail(word.error());
    auto fields = kind_fields(*word);
    if (!fields) return fail(Error::msg(fmt::format("layer record {:#010x} at data+{:#x} is not an object", *word, at)));

    std::vector<Layer> open;
    std::uint64_t pos = 0;
    auto header = read_header(data, *word, *fields, at, pos);
    if (!header) return fail(header.error());
    open.push_back(std::move(*header));
    bool first = true;  // the open object has no items yet
    for (;;) {
        const std::optional<std::uint32_t> w = word_at(data, pos);
        const bool closes = w && *w < 2 && !(first && *w == 0);
        if (closes) {
            pos += 4;
            Layer done = std::move(open.back());
            open.pop_back();
            done.end = pos;
            if (open.empty()) return done;
            open.back().items.push_back(std::move(done));
            first = false;
            continue;
        }
        if (!w || *w < 2) return fail(unknown_tag(w.value_or(0), pos));
        if (is_chunk(*w)) {
            auto chunk = read_chunk(data, *w, pos, pos);
            if (!chunk) return fail(chunk.error());
            open.back().items.push_back(std::move(*chunk));
            first = false;
        } else if (auto child_fields = kind_fields(*w)) {
            auto child = read_header(data, *w, *child_fields, pos, pos);
            if (!child) return fail(child.error());
            open.push_back(std::move(*child));
            first = true;
        } else {
            return fail(unknown_tag(*w, pos));
        }
    }
}

const Symbol* find_symbol(const std::vector<Symbol>& symbols, std::string_view name) {
    for (const Symbol& s : symbols) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace

Layer& Layer::operator=(Layer&& other) noexcept {
    if (this != &other) {
        Layer old = std::move(*this);  // dismantled below, without recursion
        type = other.type;
        kind = std::move(other.kind);
        fields = std::move(other.fields);
        identifier = other.identifier;
        flags = other.flags;
        items = std::move(other.items);
        end = other.end;
        name = std::move(other.name);
        words = std::move(other.words);
    }
    return *this;
}

Layer::~Layer() {
    if (items.empty()) return;
    // Children are moved onto one list before their parent goes, so every
    // destructor that runs finds its own items empty.
    std::vector<Layer> pending = std::move(items);
    while (!pending.empty()) {
        Layer last = std::move(pending.back());
        pending.pop_back();
        for (Layer& child : last.items) pending.push_back(std::move(child));
        last.items.clear();
    }
}

Result<LayerList> Vso::layers() const {
    LayerList out;
    const Symbol* start = find_symbol(symbols, "_LayerData");
    if (!start) return out;
    const Bytes bytes(data);
    std::uint64_t pos = start->value;
    for (;;) {
        auto w = util::u32_at(bytes, pos);
        if (!w) return fail(w.error());
        if (*w == 0) break;
        auto object = read_object(bytes, pos);
        if (!object) return fail(object.error());
        pos = object->end;
        const std::uint32_t closing = util::le32(bytes.data() + pos - 4);
        out.objects.push_back(std::move(*object));
        if (closing == 0) {
            out.note = "last object closed by the final 0; the loader reads on past it";
            break;
        }
        if (word_at(bytes, pos) == std::optional<std::uint32_t>(1)) {
            out.note = "stray 1 after the last object; the loader stops with an error here";
            break;
        }
    }
    return out;
}

}  // namespace zvk_formats::vso
