/*
 * Turns menu events into bit masks, posts them to the commentary engine and speaks the lines that
 * come back. results, briefing and frontend build the masks and hand them to post, which keeps a
 * line the engine returns at once in immediate_. update, called repeatedly, speaks such a line
 * first, then whatever the engine has next, and takes from pending_ when neither gives one. speak
 * is the common end of these paths and keeps a single voice, which the next line replaces.
 */
#include "zvk_game/fespeech/fespeech.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "zvk_game/commentary/speech_io.hpp"

namespace zvk_game::fespeech {

namespace zc = zvk_game::commentary;

// Remembers the last two new values in turn: 5, 6, 7 fill slot 0, slot 1, then slot 0 again, after
// which 5 counts as new. A repeated value gives Clear and does not renew its place.
commentary::Mention Fe::mention(const zvk_formats::speech::Entry& entry, std::uint32_t value) {
    if (entry[0] != 1) return commentary::Mention::Ignored;
    const std::uint32_t v = entry[1] == 0 ? 0 : value;
    if (remembered[0] == v || remembered[1] == v) return commentary::Mention::Clear;
    const std::size_t older = second_written ? 0 : 1;
    remembered[older] = v;
    second_written = older == 1;
    return commentary::Mention::Set;
}

FeSpeech FeSpeech::create(std::vector<zvk_formats::speech::Event> events, std::vector<commentary::Loaded> banks,
                          std::uint32_t seed) {
    FeSpeech s(zc::Engine::create(std::move(events), std::move(banks), seed));
    // Read once here, and the variable's presence is enough, whatever its value; setting it later
    // does not change this object.
    s.log_ = std::getenv("ZVK_AUDIO_LOG") != nullptr;
    return s;
}

std::optional<FeSpeech> FeSpeech::load(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                                       std::uint32_t seed) {
    auto events = zc::events(vfs, kEvents);
    if (!events) return std::nullopt;
    const std::array<std::string_view, 1> codes{"Chal"};
    auto banks = zc::banks(vfs, library, codes, seed);
    if (banks.empty()) {
        fmt::print(stderr, "front-end speech: no banks\n");
        return std::nullopt;
    }
    return create(std::move(*events), std::move(banks), seed);
}

void FeSpeech::post(std::uint16_t id, const std::vector<std::uint32_t>& values) {
    if (log_) {
        std::string list;
        for (const std::uint32_t v : values) list += fmt::format("{}{:#x}", list.empty() ? "" : ", ", v);
        fmt::print(stderr, "front-end speech: event {} [{}]\n", id, list);
    }
    // Recorded before the engine answers, so last_posted tells what was asked even when no line
    // results.
    last_posted_ = commentary::Post{id, values};
    if (auto line = engine_.post(id, host_, values)) immediate_.push_back(std::move(*line));
}

// An unlisted k leaves x at 0, while an a above 17, or an i above 3 with a of 16 or 17, leaves y
// all ones. For k 4 and a 3 the post is {1, 4}.
void FeSpeech::results(std::uint32_t k, std::uint32_t a, std::uint32_t i) {
    std::uint32_t x = 0;
    switch (k) {
    case 2: x = 8; break;
    case 3: x = 2; break;
    case 4: x = 1; break;
    case 5: x = 4; break;
    case 30: x = 32; break;
    case 33: x = 16; break;
    default: break;
    }
    static constexpr std::array<std::uint32_t, 4> k16{0x8000, 0x80000, 0x200000, 0x20000};
    static constexpr std::array<std::uint32_t, 4> k17{0x10000, 0x100000, 0x400000, 0x40000};
    std::uint32_t y = 0xFFFFFFFF;
    if (a == 0) y = 0;
    else if (a <= 15) y = 1u << (a - 1);
    else if (a == 16 && i <= 3) y = k16[i];
    else if (a == 17 && i <= 3) y = k17[i];
    post(12, {x, y});
}

// An s above 5 posts nothing, which also bounds the column index; an n outside 1 to 4 still posts,
// with mask 0.
void FeSpeech::briefing(std::uint32_t s, std::uint32_t n) {
    if (s > 5) return;
    static constexpr std::array<std::array<std::uint32_t, 6>, 4> kValues{{
        {0x40, 0x80, 0x8, 0x400, 0x20, 0x100},
        {0x4000000, 0x10000000, 0x4, 0x800000, 0x8000000, 0x2000000},
        {0x40000, 0x20000, 0x10, 0x200000, 0x80000, 0x400000},
        {0x4000, 0x10000, 0x2, 0x800, 0x8000, 0x2000},
    }};
    const std::uint32_t v = n >= 1 && n <= 4 ? kValues[n - 1][s] : 0;
    if (s == 2) {
        post(11, {v, 8, 1});
        static constexpr std::array<std::uint32_t, 4> kDeferred{32, 256, 128, 64};
        // The second half waits in pending_ until update finds nothing else to say. For s 2 and n
        // 3, {0x10, 8, 1} is posted now and {1, 128, all ones} is queued.
        pending_.push_back({11, {1, n >= 1 && n <= 4 ? kDeferred[n - 1] : 0, 0xFFFFFFFF}});
    } else {
        post(11, {v, s == 3 ? 0x200u : 1u, 1});
    }
}

std::uint32_t flow_mask(std::uint32_t a) {
    if (a == 0) return 0;
    if (a == 42) return 0x200;
    if (a <= 30) return 1u << (a - 1);
    // Starts again from bit 0, so 33 gives the same mask as 1; 31 and 32 fall through to all ones.
    if (a >= 33 && a <= 41) return 1u << (a - 33);
    return 0xFFFFFFFF;
}

void FeSpeech::frontend(std::uint32_t a, std::uint32_t b, std::uint32_t i) {
    static constexpr std::array<std::uint32_t, 13> k6{32, 128, 256, 64, 32, 2, 256, 4, 8, 16, 128, 64, 512};
    static constexpr std::array<std::uint32_t, 13> k7{0x200,  0x800, 0x1000,  0x400, 0x4000,  0x400,  0x20000,
                                                      0x800, 0x1000, 0x2000, 0x10000, 0x8000, 0x40000};
    static constexpr std::array<std::uint32_t, 4> k13{0x200000, 0x80000, 0x100000, 0x40000};
    static constexpr std::array<std::uint32_t, 4> k16{0x1000000, 0x4000000, 0x8000000, 0x2000000};
    std::uint32_t w = 0;
    if (b >= 1 && b <= 5) w = 1u << (b - 1);
    else if (b == 6) w = i < k6.size() ? k6[i] : 0;
    else if (b == 7) w = i < k7.size() ? k7[i] : 0;
    else if (b >= 8 && b <= 12) w = 32u << b;
    else if (b == 13) w = i < k13.size() ? k13[i] : 0;
    else if (b == 14) w = 0x400000;
    else if (b == 15) w = 0x800000;
    else if (b == 16) w = i < k16.size() ? k16[i] : 0;
    else if (b == 17) w = 0x10000000;
    else if (b == 18) w = 0x20000000;
    else if (b == 19) w = 0x40000000;
    else if (b == 20) w = 1;
    else if (b == 21) w = 0x80000000;
    // Values of a above 32 reuse the low bits, and event 10 instead of 9 keeps them apart: a 34
    // gives 2, as a 2 does. This test comes first, so b 17 leads to event 15 only for a up to 32.
    if (a > 32) {
        const std::uint32_t u = a == 42 ? 0x200 : a > 42 ? 0xFFFFFFFF : 1u << (a - 33);
        post(10, {u, w});
        return;
    }
    const std::uint32_t u = a == 0 ? 0 : a <= 30 ? 1u << (a - 1) : 0xFFFFFFFF;
    if (w == 0x10000000) post(15, {u, 0x10000000, 2});
    else post(9, {u, w});
}

void FeSpeech::speak(const commentary::Line& line, const zvk_audio::library::Library& library,
                     const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& mixer, float gain) {
    // The lock is held for this statement alone and is released before zc::say gets the mixer.
    if (voice_) mixer.lock()->stop(*voice_);
    const auto tag = log_ ? std::optional<std::string_view>("front-end speech") : std::nullopt;
    voice_ = zc::say(engine_, line, library, vfs, mixer, tag, gain);
}

void FeSpeech::update(const zvk_audio::library::Library& library, const zvk_assets::vfs::Vfs& vfs,
                      zvk_audio::SharedMixer& mixer, float gain) {
    if (!immediate_.empty()) {
        // The newest line wins and cuts off the current voice; older ones are dropped. It is
        // copied because clear destroys the element.
        const commentary::Line line = immediate_.back();
        immediate_.clear();
        speak(line, library, vfs, mixer, gain);
        return;
    }
    if (voice_ && mixer.lock()->is_playing(*voice_)) return;
    voice_.reset();
    std::optional<commentary::Line> line = engine_.next(host_);
    // At most one deferred post is taken per update, and only when the engine itself has no line.
    // Its answer may come through immediate_ or through the engine's next line, so both are tried.
    if (!line && !pending_.empty()) {
        const commentary::Post deferred = pending_.front();
        pending_.pop_front();
        post(deferred.id, deferred.values);
        if (!immediate_.empty()) {
            line = immediate_.back();
            immediate_.clear();
        } else {
            line = engine_.next(host_);
        }
    }
    if (line) speak(*line, library, vfs, mixer, gain);
}

}  // namespace zvk_game::fespeech
