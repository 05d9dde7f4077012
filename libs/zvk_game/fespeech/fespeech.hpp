#pragma once
// The menus' speech: results after a front-end match, challenge briefings
// and remarks on the front-end flow, spoken by the commentary engine over
// the front end's own event file and the "Chal" banks.
//
// Threads: main thread only; the mixer's lock is taken only to start,
// test or stop a voice.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_game/commentary/commentary.hpp"
#include "zvk_game/commentary/engine.hpp"

namespace zvk_game::fespeech {

inline constexpr std::string_view kEvents = "Audio/SpchCmn/FE/Events.evt";

// The front-end host: every line passes; only player mentions count.
struct Fe final : commentary::Host {
    std::array<std::optional<std::uint32_t>, 2> remembered{};
    bool second_written = true;

    std::optional<std::uint8_t> filter(std::uint16_t) override { return 0; }
    commentary::Mention mention(const zvk_formats::speech::Entry& entry, std::uint32_t value) override;
};

class FeSpeech {
public:
    // None without the event file or without banks ("front-end speech: no
    // banks" is printed for the latter).
    static std::optional<FeSpeech> load(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                                        std::uint32_t seed);
    static FeSpeech create(std::vector<zvk_formats::speech::Event> events, std::vector<commentary::Loaded> banks,
                           std::uint32_t seed);

    void post(std::uint16_t id, const std::vector<std::uint32_t>& values);
    void results(std::uint32_t k, std::uint32_t a, std::uint32_t i);
    void briefing(std::uint32_t screen, std::uint32_t slot);
    void frontend(std::uint32_t a, std::uint32_t b, std::uint32_t i);
    void update(const zvk_audio::library::Library& library, const zvk_assets::vfs::Vfs& vfs,
                zvk_audio::SharedMixer& mixer, float gain);

    const std::optional<commentary::Post>& last_posted() const { return last_posted_; }
    const std::deque<commentary::Post>& pending() const { return pending_; }

private:
    explicit FeSpeech(commentary::Engine engine) : engine_(std::move(engine)) {}
    void speak(const commentary::Line& line, const zvk_audio::library::Library& library,
               const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& mixer, float gain);

    commentary::Engine engine_;
    Fe host_;
    std::optional<zvk_audio::mixer::VoiceId> voice_;
    std::vector<commentary::Line> immediate_;
    std::deque<commentary::Post> pending_;
    std::optional<commentary::Post> last_posted_;
    bool log_ = false;
};

// The first of the challenge line's three selector masks, as the front
// end's flow events write them.
std::uint32_t flow_mask(std::uint32_t a);

}  // namespace zvk_game::fespeech
