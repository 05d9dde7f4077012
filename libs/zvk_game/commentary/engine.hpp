#pragma once
// The commentary engine: posted speech events wait in 16 slots; when the
// speaker is free the most important one becomes a line, one of its
// variants filled part by part with clips of the loaded speech banks,
// steering away from clips and names heard lately. It has no clock and plays
// nothing: callers ask for `next` when the last line is over and speak it.
//
// Threads: one engine belongs to one caller on the main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zvk_formats/speech.hpp"
#include "zvk_game/commentary/rng.hpp"

namespace zvk_game::commentary {

namespace speech = zvk_formats::speech;

inline constexpr std::size_t kSlots = 16;
inline constexpr std::size_t kMaxParts = 12;
inline constexpr std::size_t kMaxCandidates = 200;

// What a host answers for one mention entry of an event.
enum class Mention { Set, Clear, Ignored };

// The match and the front end each answer these in their own way.
class Host {
public:
    // The context value of a line that may still be spoken, or nothing.
    virtual std::optional<std::uint8_t> filter(std::uint16_t id) = 0;
    // May remember what was mentioned, also when the line then fails.
    virtual Mention mention(const speech::Entry& entry, std::uint32_t value) = 0;

protected:
    ~Host() = default;
};

// One speech bank ready for use.
struct Loaded {
    speech::Bank bank;
    std::string data_file;  // where the clips' audio is fetched
    std::string label;      // for logs
    std::vector<std::uint8_t> ring;  // recent clips, 0xFF for none; `history` long
    std::size_t ring_pos = 0;        // the next entry written
    std::optional<std::vector<bool>> available;  // partitioned banks only

    static Loaded create(speech::Bank bank, std::string data_file, std::string label);
};

struct Slot {
    std::vector<std::uint32_t> values;  // the event id, then its arguments
    std::size_t event = 0;              // into `Engine::events`
    std::uint16_t sequence = 0;
};

struct Line {
    std::vector<std::pair<std::size_t, std::size_t>> clips;  // (bank, clip)
    std::uint16_t id = 0;
};

// One part's bank and the clips it may take.
using Choices = std::vector<std::pair<std::size_t, std::vector<std::size_t>>>;

struct Engine {
    std::vector<speech::Event> events;
    std::vector<Loaded> banks;
    std::array<std::optional<Slot>, kSlots> slots{};
    Rng rng;
    std::optional<std::uint16_t> last;
    std::uint32_t repeats = 0;
    std::uint16_t sequence = 0;
    std::uint8_t context = 0;

    static Engine create(std::vector<speech::Event> events, std::vector<Loaded> banks, std::uint32_t seed);

    // Files a post; only a play-at-once event gives its line here.
    std::optional<Line> post(std::uint16_t id, Host& host, std::span<const std::uint32_t> values);
    std::optional<Line> next(Host& host);
    std::optional<Line> play(const Slot& slot, Host& host);

    std::optional<std::size_t> pick() const;
    std::optional<std::size_t> free_slot(std::uint16_t priority) const;
    std::vector<std::size_t> reorder(std::size_t event);
    std::optional<Choices> build(const speech::Variant& variant, std::span<const std::uint32_t> values,
                                 std::uint8_t mention_bits, std::uint8_t ignored_bits) const;
    std::vector<std::size_t> candidates(std::size_t bank, const speech::Part& part,
                                        std::span<const std::uint32_t> values) const;

    // The first event with this id.
    std::optional<std::size_t> find(std::uint16_t id) const;
};

struct MentionBits {
    std::uint8_t set = 0;
    std::uint8_t ignored = 0;
};

// The host's answers for the first eight mention entries (0x80 for entry 0
// down to 0x01), those with a non-zero argument index asked first.
MentionBits mention_bits(const speech::Event& event, std::span<const std::uint32_t> values, Host& host);

// The group number of a post: two rule bits per argument.
std::uint16_t group_of(std::optional<std::uint32_t> rule, std::span<const std::uint32_t> values);

}  // namespace zvk_game::commentary
