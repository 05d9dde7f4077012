// The resource table: 28-byte records whose names and choice lists are
// pointers that count only where a relocation fixes them. Many records may
// point at one long name, so names are spent from one budget.
#include <unordered_map>

#include "zvk_formats/shared_names.hpp"
#include "zvk_formats/vso.hpp"

namespace zvk_formats::vso {

namespace {

using util::Error;
using util::fail;
using util::Result;

using Bytes = std::span<const std::uint8_t>;

// Offsets used in a record: id at 0, name at 4, second name at 8, carried bytes at 12 and the
// choice list pointer at 24. Bytes 16 to 23 are not read, except by the all-zero test.
constexpr std::uint64_t kRecordSize = 28;
// An entry has its name at 0, second name at 4 and value at 8; the word at 12 is not read.
constexpr std::uint64_t kEntrySize = 16;

struct Pointers {
    std::unordered_map<std::uint64_t, std::int32_t> lit;   // data offset -> addend
    std::unordered_map<std::uint64_t, std::int32_t> data;  // data offset -> addend
};

// Keeps relocations that fix a word in data and point into lit or data. With two for the same
// offset and target, emplace keeps the first.
Pointers index_pointers(const std::vector<Reloc>& relocs) {
    Pointers out;
    for (const Reloc& r : relocs) {
        if (r.section != "data") continue;
        if (r.target == "lit") out.lit.emplace(r.offset, r.addend);
        else if (r.target == "data") out.data.emplace(r.offset, r.addend);
    }
    return out;
}

// Resolves pointers for one call of resources(). It refers to the Vso without owning it, so the
// Vso must outlive it.
class Reading {
public:
    explicit Reading(const Vso& vso)
        : vso_(vso),
          pointers_(index_pointers(vso.relocs)),
          names_(vso.code.size() + vso.data.size() + vso.lit.size() + 8 * vso.relocs.size(), "resource names") {}

    // The lit string that the word at `at` points to; empty without a
    // relocation there.
    Result<std::string> name(std::uint64_t at) {
        auto fixed = pointers_.lit.find(at);
        if (fixed == pointers_.lit.end()) return std::string();
        const std::int64_t addend = fixed->second;
        std::int64_t offset = addend;
        // A negative addend counts back from the end of lit: with 8 bytes of lit, -4 gives offset
        // 4. One that reaches past the start is clamped to 0.
        if (addend < 0) {
            offset = static_cast<std::int64_t>(vso_.lit.size()) + addend;
            if (offset <= 0) offset = 0;
        }
        return names_.take(vso_.lit, static_cast<std::uint64_t>(offset));
    }

    // Tells a pointer to an empty string from no pointer at all, which name() does not.
    bool names_lit(std::uint64_t at) const { return pointers_.lit.count(at) != 0; }

    // Gives the addend as it stands, so the caller has to deal with negative values.
    std::optional<std::int32_t> data_pointer(std::uint64_t at) const {
        auto fixed = pointers_.data.find(at);
        if (fixed == pointers_.data.end()) return std::nullopt;
        return fixed->second;
    }

private:
    const Vso& vso_;
    Pointers pointers_;
    util::SharedNames names_;
};

Result<Choices> read_choices(Bytes data, Reading& reading, std::uint64_t at) {
    Choices out;
    auto selector = util::u32_at(data, at);
    if (!selector) return fail(selector.error());
    out.selector = *selector;
    // A list has no count. It ends without an error at the first entry whose first word has no lit
    // relocation, or when fewer than 16 bytes are left. A list at 56 has its selector there and
    // entries at 60, 76 and so on.
    for (std::uint64_t e = at + 4; util::has_bytes(data, e, kEntrySize) && reading.names_lit(e); e += kEntrySize) {
        Choice c;
        auto name = reading.name(e);
        if (!name) return fail(name.error());
        auto second = reading.name(e + 4);
        if (!second) return fail(second.error());
        c.name = std::move(*name);
        c.second = std::move(*second);
        c.value = util::le32(data.data() + e + 8);
        out.entries.push_back(std::move(c));
    }
    return out;
}

// The caller must have checked that a whole record fits, as the bytes are indexed without a check.
bool all_zero(Bytes data, std::uint64_t at) {
    for (std::uint64_t k = 0; k < kRecordSize; ++k) {
        if (data[at + k] != 0) return false;
    }
    return true;
}

}  // namespace

Result<std::vector<Resource>> Vso::resources() const {
    std::vector<Resource> out;
    const Symbol* start = nullptr;
    for (const Symbol& s : symbols) {
        if (s.name == "_ResourceData") {
            start = &s;
            break;
        }
    }
    if (!start) return out;
    const Bytes bytes(data);
    // One Reading serves the whole table, so records and choice lists draw on the same name
    // budget.
    Reading reading(*this);
    // The table may end exactly at the end of the data without a zero record, but a partial record
    // is an error.
    for (std::uint64_t at = start->value; at != bytes.size(); at += kRecordSize) {
        if (!util::has_bytes(bytes, at, kRecordSize)) return fail(Error::truncated(at, kRecordSize));
        if (all_zero(bytes, at)) break;
        Resource r;
        r.id = util::le32(bytes.data() + at);
        auto name = reading.name(at + 4);
        if (!name) return fail(name.error());
        auto second = reading.name(at + 8);
        if (!second) return fail(second.error());
        r.name = std::move(*name);
        r.second = std::move(*second);
        for (std::size_t k = 0; k < 4; ++k) r.carried[k] = bytes[at + 12 + k];
        // Unlike in lit, a negative addend here does not count back; the record is left without
        // choices.
        if (auto list = reading.data_pointer(at + 24); list && *list >= 0) {
            auto choices = read_choices(bytes, reading, static_cast<std::uint64_t>(*list));
            if (!choices) return fail(choices.error());
            r.choices = std::move(*choices);
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace zvk_formats::vso
