#pragma once
// The spoken commentary of one match: the simulation's new events and a
// few named cues become posts to the commentary engine, whose lines are
// spoken one after another on one speech voice. The commentary is also the
// engine's match host: it filters lines and remembers who was mentioned.
//
// Threads: main thread only; the mixer's lock is taken only to start,
// queue, test or stop a voice.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_game/commentary/engine.hpp"
#include "zvk_game/commentary/setup.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::commentary {

inline constexpr std::string_view kMatchEvents = "Audio/SpchCmn/Game/Events.evt";

struct Post {
    std::uint16_t id = 0;
    std::vector<std::uint32_t> values;
    bool operator==(const Post&) const = default;
};

class Commentary final : public Host {
public:
    // None without a readable event file.
    static std::optional<Commentary> load(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                                          const Setup& setup);
    // Over already loaded events and banks.
    static Commentary create(const Setup& setup, std::vector<speech::Event> events, std::vector<Loaded> banks);

    // The posts the new events of the match make, in order; `match_events`
    // files them.
    std::vector<Post> event_posts(const zvk_sim::world::Match& match);
    std::vector<Post> trigger_posts(std::string_view name, const zvk_sim::world::Match& match);
    std::vector<Post> cutscene_posts(std::string_view name, const zvk_sim::world::Match& match);

    // Lines of play-at-once events, for the next `update`.
    std::vector<Line> match_events(const zvk_sim::world::Match& match) { return file(event_posts(match)); }
    std::vector<Line> trigger(std::string_view name, const zvk_sim::world::Match& match) {
        return file(trigger_posts(name, match));
    }
    std::vector<Line> cutscene(std::string_view name, const zvk_sim::world::Match& match) {
        return file(cutscene_posts(name, match));
    }
    std::vector<Line> file(const std::vector<Post>& posts);

    void update(const std::vector<Line>& pending, const zvk_audio::library::Library& library,
                const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& mixer);
    void stop(zvk_audio::SharedMixer& mixer);
    std::optional<Line> next() { return engine_.next(*this); }

    std::optional<std::uint8_t> filter(std::uint16_t id) override;
    Mention mention(const speech::Entry& entry, std::uint32_t value) override;

    const Setup& setup() const { return setup_; }
    const Engine& engine() const { return engine_; }
    std::optional<zvk_audio::mixer::VoiceId> voice() const { return voice_; }
    std::uint32_t lcg() const { return lcg_; }

private:
    struct Mentioned {
        std::uint32_t code = 0, bits = 0;
        bool operator==(const Mentioned&) const = default;
    };

    Commentary(const Setup& setup, Engine engine);

    std::uint32_t step_lcg() { return lcg_ = lcg_ * 69069u + 41u; }
    std::uint32_t code_of(std::size_t team) const { return team == 0 ? setup_.home : setup_.away; }
    std::uint32_t stadium_value() const { return setup_.home_ground() ? 4 : 2; }
    void push(std::uint32_t code, std::uint32_t bits);
    std::uint32_t player_bits(const zvk_sim::world::Match& match, std::uint64_t p, bool special) const;

    void possession_check(const zvk_sim::world::Match& match, std::uint64_t p, std::vector<Post>& out);
    void possession_line(const zvk_sim::world::Match& match, std::uint64_t p, bool changed, bool restart,
                         std::vector<Post>& out);
    void goal(const zvk_sim::world::Match& match, std::size_t team, std::uint32_t lead_bit, std::vector<Post>& out);
    void special(const zvk_sim::world::Match& match, std::uint64_t team, std::uint64_t p, bool special_bit,
                 std::vector<Post>& out);
    void race(const zvk_sim::world::Match& match, std::vector<Post>& out);
    void intro(std::vector<Post>& out) const;
    void result(const zvk_sim::world::Match& match, bool finale, std::vector<Post>& out);

    Setup setup_;
    Engine engine_;
    std::size_t handled_ = 0;
    std::optional<std::size_t> possession_;
    std::array<std::optional<std::size_t>, 2> involved_{};
    std::optional<std::size_t> catcher_;
    std::array<Mentioned, 5> ring_{};
    std::size_t head_ = 0;
    std::array<Mentioned, 2> remembered_{};
    bool second_written_ = true;  // so that the first write goes to the first
    std::array<std::int32_t, 2> last_scores_{};
    std::array<std::array<std::uint32_t, 3>, 2> chaser_goals_{};
    std::array<bool, 2> ahead_{}, lead_side_{}, race_seen_{};
    bool opened_ = false;
    bool ended_ = false;
    bool spoken_ = false;
    std::uint16_t last_spoken_ = 0;
    std::uint32_t lcg_ = 0x4D41524B;
    std::optional<zvk_audio::mixer::VoiceId> voice_;
    bool log_ = false;
};

}  // namespace zvk_game::commentary
