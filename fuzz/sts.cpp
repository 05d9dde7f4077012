// A string index and a string table (the input cut in two), and every
// string of the table built through the front end's strings over values
// made from the insert keys themselves.
#include <map>

#include "fuzz/input.hpp"
#include "zvk_formats/sts.hpp"
#include "zvk_vrell/text/strings.hpp"

namespace {

namespace text = zvk_vrell::text;

// Every key has a value: its low 4 bits pick the type, the rest the bytes,
// so a table reaches every kind of insert.
struct KeyValues : text::Values {
    std::optional<text::Value> value(std::uint32_t hash) const override {
        if ((hash & 0xF0) == 0xF0) return std::nullopt;
        text::Value v;
        v.type = hash & 0xF;
        v.count = static_cast<std::uint16_t>((hash >> 8) & 0x3F);
        v.size = static_cast<std::uint16_t>((hash >> 14) & 0x7);
        for (std::uint32_t k = 0; k < ((hash >> 17) & 0x1F); ++k) v.bytes.push_back(static_cast<std::uint8_t>(hash >> (k % 4 * 8)));
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [index_bytes, table_bytes] = zvk_fuzz::split({data, size});
    auto sdx = zvk_formats::sts::Sdx::parse(index_bytes);
    auto sts = zvk_formats::sts::Sts::parse(table_bytes);
    if (!sdx || !sts) return 0;
    const KeyValues values;
    const zvk_formats::sts::Sts copy = *sts;
    auto strings = text::Strings::create(sdx->entries, std::move(*sts));
    for (const auto& e : sdx->entries) {
        auto held = strings.acquire(e[0], 0, values);
        (void)strings.acquire(e[0], 1, values);
        if (held && *held) strings.release(**held);
    }
    for (std::uint32_t n = 0; n < copy.entries.size() && n < 256; ++n) (void)strings.hold(n, 0x2, values, 0);
    (void)strings.hold(static_cast<std::uint32_t>(copy.entries.size()), 0x6, values, 0);
    // Half the table, as a shorter language.
    auto shorter = copy;
    shorter.entries.resize(shorter.entries.size() / 2);
    strings.switch_table(std::move(shorter), values);
    strings.switch_table(copy, values);
    (void)text::time(static_cast<float>(size) - 100.5f, values);
    return 0;
}
