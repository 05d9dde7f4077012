#pragma once
// The shown texts of the front end: a string id becomes the current
// language's text, its inserts filled in from the data store, and is held
// in a numbered slot while objects use it. A language switch rebuilds the
// held texts in place, so holders keep their slot numbers. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_formats/sts.hpp"
#include "zvk_vrell/text/values.hpp"

namespace zvk_vrell::text {

using Units = std::vector<std::uint16_t>;

// Index flags.
inline constexpr std::uint16_t kFillInserts = 0x2;  // unless kNoInserts too
inline constexpr std::uint16_t kRebuild = 0x4;      // on every acquire, even while held
inline constexpr std::uint16_t kNoInserts = 0x8;
inline constexpr std::uint32_t kMaxDepth = 8;
// Strings inserted while one text is built, at every depth together: a
// string released at once is built again at its next insert, so a chain of
// strings that each insert the next many times would otherwise take time
// exponential in its depth.
inline constexpr std::uint32_t kMaxInsertedStrings = 1024;

struct Failure {
    // NestingTooDeep also ends a text of more than kMaxInsertedStrings.
    enum class Kind { UnknownId, BadEntry, UnknownValueType, NestingTooDeep };
    Kind kind = Kind::UnknownId;
    std::uint32_t id = 0;      // UnknownId, BadEntry
    std::uint32_t offset = 0;  // BadEntry
    std::uint32_t type = 0;    // UnknownValueType

    std::string text() const;
    bool operator==(const Failure&) const = default;
};

// A slot number, or none when a value was missing and there is no text.
using Held = zvk_core::Result<std::optional<std::uint32_t>, Failure>;

struct Slot {
    std::optional<Units> text;  // none: empty
    std::uint16_t holders = 0;
};

struct IndexRecord {
    std::uint32_t id = 0;
    std::uint16_t flags = 0;
    std::uint32_t string = 0;  // within the table
};

class Strings {
public:
    // The index keeps the entries naming the table's own number; one slot
    // per string of the table.
    static Strings create(std::span<const zvk_formats::sts::SdxEntry> entries, zvk_formats::sts::Sts table);

    Held acquire(std::uint32_t id, std::uint32_t offset, const Values& values);
    void release(std::uint32_t slot);
    // To another language's table ("switch" is a keyword).
    void switch_table(zvk_formats::sts::Sts table, const Values& values);
    Held hold(std::uint32_t slot, std::uint16_t flags, const Values& values, std::uint32_t depth);
    // Appends the id's text, built at depth + 1 and released at once;
    // whether anything was appended.
    zvk_core::Result<bool, Failure> string_insert(std::uint32_t id, const Values& values, Units& out,
                                                  std::uint32_t depth);

    const zvk_formats::sts::Sts& table() const { return table_; }
    const std::vector<IndexRecord>& index() const { return index_; }
    const std::vector<Slot>& slots() const { return slots_; }

private:
    // The string of the first record with this id.
    std::optional<std::uint32_t> string_of(std::uint32_t id) const;
    // The flags of the first record naming this string.
    std::optional<std::uint16_t> flags_of(std::uint32_t string) const;
    bool valid(std::uint32_t string) const { return string < table_.entries.size() && string < slots_.size(); }
    zvk_core::Result<std::optional<Units>, Failure> build(const zvk_formats::sts::Entry& entry, const Values& values,
                                                          std::uint32_t depth);

    zvk_formats::sts::Sts table_;
    std::vector<IndexRecord> index_;
    std::vector<Slot> slots_;
    std::unordered_map<std::uint32_t, std::uint32_t> by_id_;
    std::unordered_map<std::uint32_t, std::uint16_t> by_string_;
    std::uint32_t inserted_ = 0;  // since the last hold at depth 0
};

// A time of `seconds` in the current language's form: "m:ss.t", "m:ss,t"
// (Swedish) or m'ss"t (French).
std::string time(float seconds, const Values& values);

// The language entry, whose first bytes hold the language's name hash.
inline constexpr std::uint32_t kLanguageKey = 0x01B23891;

}  // namespace zvk_vrell::text
