#pragma once
// Readable names for the front end's object hashes: the compiled scripts
// keep only name hashes, so names are guessed from the texts the scripts
// (and the old executable) carry and kept where their hash matches and they
// look like words. A pure computation over bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zvk_formats/vso_records.hpp"

namespace zvk_frontend::names {

// Name hash -> readable name, for the object hashes of the scripts' layer
// data that a guess matched. Scripts that don't parse are passed over.
std::unordered_map<std::uint32_t, std::string> object_names(std::span<const std::vector<std::uint8_t>> scripts,
                                                            std::optional<std::span<const std::uint8_t>> exe);

// Adds the name hash of every object node, each before its children, depth
// first. Walks with its own stack: layer data may nest as deep as it likes.
void ids(const std::vector<zvk_formats::vso::Layer>& nodes, std::unordered_set<std::uint32_t>& wanted);

// Appends the runs between zero bytes that are all printable ASCII and at
// least `min_len` long.
void strings(std::span<const std::uint8_t> bytes, std::size_t min_len, std::vector<std::string>& out);

// Splits at case and digit boundaries: MainMenu -> Main, Menu; MENUItem ->
// MENU, Item; Slot12B -> Slot, 12, B.
std::vector<std::string> pieces(std::string_view text);

// Looks like a name made of words: Button_OK, MainMenu, Slot_01, x; not
// btn, aButton, _Title or Title__Bar.
bool wordy(std::string_view text);

// Longest range of "_"-parts joined for a direct guess. Names of the old
// game are far shorter; without a bound one long run costs n^2/2 joins.
inline constexpr std::size_t kMaxDirect = 64;

// Most inversions (suffix, open hash) of the two-word search: it costs
// words x open hashes x 2, so a large script of many words over many
// objects would stall the caller for minutes. The search stops before the
// suffix that would pass the bound; the old game's vocabulary and objects
// stay far below it.
inline constexpr std::uint64_t kMaxTwoWordSteps = std::uint64_t{1} << 24;

// The direct candidates of a text, in trying order, with their name hashes:
// for each run of identifier characters, every range of its "_"-parts
// (first part i, last part k >= i) up to kMaxDirect characters.
void direct_candidates(std::string_view text, const std::function<void(std::string_view, std::uint32_t)>& each);

// Inverting trailing bytes of a name hash: one entry per top byte of the
// hash table's values, the value and the byte that gives it.
struct TopEntry {
    std::uint32_t value = 0;
    std::uint8_t index = 0;
};
// Built once per process on first use; safe to call from any thread.
const std::array<TopEntry, 256>& top();

// The hash before `zeros` trailing zero bytes: name_hash(P + S) ^ name_hash(S)
// stepped back by S's length gives name_hash(P).
std::uint32_t unshift(std::uint32_t value, std::size_t zeros);

}  // namespace zvk_frontend::names
