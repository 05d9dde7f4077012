/*
 * Turns what happens in a match into sound, keeping at most one voice per emitter in `voices`.
 * `tick` drives everything in a fixed order: opening sounds, ball holder and new events, crowd
 * beds by ball zone, race or boost, delayed plays and fades, and last one fade step for the
 * voices. New voices start in `play`, which looks the emitter up in `kTable` for its sound map,
 * fader group and looping. The other methods change a voice's target and step, or stop it.
 */
#include "zvk_game/matchaudio/matchaudio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/audio/draw.hpp"
#include "zvk_game/audio/zone.hpp"

namespace zvk_game::matchaudio {

namespace {

using zvk_audio::mixer::Bus;
using zvk_audio::mixer::Params;
using zvk_sim::world::EventKind;

enum class Map : std::uint8_t { Crowd, Stadium, Chaser, Lobbet, Whisket, Rammet, Foley, Seeker, Osd };

// Map and group are independent: CrowdHorns is read from the stadium map but follows the Crowd
// fader.
struct EmitterInfo {
    std::string_view name;
    Map map;
    std::string_view group;
    bool loops;
};

// The position is the emitter number, which the calls below use as a bare literal, so moving or
// inserting an entry means renumbering them. Entry 0 is CrowdLow, 13 is Impact1, 28 is HudStart.
constexpr std::array<EmitterInfo, kEmitters> kTable{{
    {"CrowdLow", Map::Crowd, "Crowd", true},
    {"CrowdMid", Map::Crowd, "Crowd", true},
    {"CrowdHi", Map::Crowd, "Crowd", true},
    {"CrowdCheer", Map::Crowd, "Crowd", false},
    {"CrowdHorns", Map::Stadium, "Crowd", false},
    {"CrowdTackle", Map::Crowd, "Crowd", false},
    {"cGoalCheer", Map::Crowd, "Crowd", false},
    {"cGoalHorn", Map::Stadium, "SFX", false},
    {"cGoalExplosion", Map::Stadium, "SFX", false},
    {"cSave", Map::Crowd, "Crowd", false},
    {"ACBoostCharge", Map::Chaser, "Chaser", false},
    {"ACReBoost", Map::Chaser, "Chaser", false},
    {"ACDodge", Map::Chaser, "Chaser", false},
    {"Impact1", Map::Lobbet, "Chaser", false},
    {"LobbetStart", Map::Lobbet, "Chaser", false},
    {"WhisketFly", Map::Whisket, "SFX", true},
    {"RammetHit", Map::Rammet, "SFX", false},
    {"RammetFlyBy", Map::Rammet, "SFX", false},
    {"RammetSummon", Map::Foley, "SFX", false},
    {"SKCrowdLow", Map::Crowd, "Seeker", true},
    {"SKCrowdHi", Map::Crowd, "Seeker", true},
    {"SKCrowdCheer", Map::Crowd, "Seeker", false},
    {"SKCrowdHorns", Map::Crowd, "Seeker", false},
    {"SKCrowdAhhh", Map::Crowd, "Seeker", false},
    {"AS1BoostSt", Map::Seeker, "Seeker", false},
    {"AS1BoostLp", Map::Seeker, "Seeker", true},
    {"ASFly", Map::Seeker, "Seeker", true},
    {"ASReboost", Map::Seeker, "Seeker", false},
    {"HudStart", Map::Osd, "OSD", false},
}};

const EmitterInfo& info(Emitter e) { return kTable[std::min<std::size_t>(e, kEmitters - 1)]; }

bool logging() { return std::getenv("ZVK_AUDIO_LOG") != nullptr; }

// Ticks of a fade of `ms` milliseconds: halves away from zero, at least 1.
float fade_ticks(float ms) {
    // At 24 ticks a second, 1000 ms gives 24 and 500 ms gives 12; 10 ms gives 0.24, which rounds
    // to 0 and is raised to 1 so that callers can divide by it.
    const double steps = std::round(double{ms} * 24.0 / 1000.0);
    return static_cast<float>(std::max(1.0, std::isnan(steps) ? 1.0 : steps));
}

bool is_silent(const zvk_audio::Error& e) {
    return e.kind == zvk_audio::Error::Kind::NotFound ||
           (e.kind == zvk_audio::Error::Kind::Vfs && e.vfs.kind == zvk_assets::vfs::Error::Kind::NotFound);
}

bool starts_with(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && zvk_core::eq_ignore_ascii_case(name.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string_view emitter_name(Emitter e) { return info(e).name; }
std::string_view emitter_group(Emitter e) { return info(e).group; }

std::string emitter_map(Emitter e, std::string_view folder) {
    switch (info(e).map) {
        case Map::Crowd: return fmt::format("{}/crowd.map", folder);
        case Map::Stadium: return fmt::format("{}/stadium.map", folder);
        case Map::Chaser: return "Audio/cats/chaser.map";
        case Map::Lobbet: return "Audio/cats/lobbet.map";
        case Map::Whisket: return "Audio/cats/whisket.map";
        case Map::Rammet: return "Audio/cats/rammet.map";
        case Map::Foley: return "Audio/cats/foley.map";
        case Map::Seeker: return "Audio/cats/seeker.map";
        case Map::Osd: return "Audio/cats/osd.map";
    }
    return {};
}

// The sound is looked up before anything changes, so an emitter whose new sound is missing keeps
// its old voice. With `fade_ms` above zero the level climbs from `start` to 1.0; otherwise `start`
// is ignored and the voice begins at full level.
void MatchAudio::play(const Context& cx, Emitter e, std::uint32_t id, float start, float fade_ms) {
    if (e >= kEmitters) return;
    const std::string path = emitter_map(e, folder);
    auto sound = cx.library.event(cx.vfs, path, id, audio::sound_draw(id, ticks));
    if (!sound) {
        if (!is_silent(sound.error())) fmt::print(stderr, "{}: {}\n", path, sound.error().text());
        return;
    }
    if (!*sound) return;
    if (logging()) fmt::print(stderr, "sound {} {} ({})\n", info(e).name, id, path);
    const float g = audio::fader_gain(cx.faders, info(e).name, info(e).group);
    // A start level from a caller must not reach the mixer as NaN.
    const bool fading = fade_ms > 0.0f;
    const float level0 = fading ? (std::isfinite(start) ? start : 0.0f) : 1.0f;
    const float step = fading ? (1.0f - level0) / fade_ticks(fade_ms) : 0.0f;
    zvk_audio::mixer::VoiceId voice = 0;
    {
        // The old voice goes and the new one comes under a single lock, so no other holder of the
        // lock finds the emitter with both or neither.
        auto m = cx.mixer.lock();
        if (const auto old = voices.find(e); old != voices.end()) {
            m->stop(old->second.id);
            voices.erase(old);
        }
        voice = m->play(std::move(**sound), Params{level0 * g, 0.0f, 1.0f, Bus::Effects, info(e).loops});
    }
    voices[e] = Voice{voice, g, level0, 1.0f, step};
}

// A voice that is already there is not restarted but climbs from its present level in 24 ticks:
// from 0.4 the step is 0.6 / 24 = 0.025. Without one, a new voice starts from silence and takes
// equally long.
void MatchAudio::up(const Context& cx, Emitter e, std::uint32_t id) {
    if (const auto v = voices.find(e); v != voices.end()) {
        v->second.target = 1.0f;
        v->second.step = (1.0f - v->second.level) / 24.0f;
        return;
    }
    play(cx, e, id, 0.0f, 1000.0f);
}

// Sets a straight fade from the present level to silence over `k` ticks, which must not be zero:
// from 1.0 over 72 ticks the step is -1/72. The voice itself is removed later, by `apply_fades`.
void MatchAudio::down(Emitter e, float k) {
    if (const auto v = voices.find(e); v != voices.end()) {
        v->second.target = 0.0f;
        v->second.step = (0.0f - v->second.level) / k;
    }
}

void MatchAudio::apply_fades(zvk_audio::mixer::Mixer& mixer) {
    for (auto it = voices.begin(); it != voices.end();) {
        Voice& v = it->second;
        // Voices that ended by themselves are dropped here, so that `up` starts a new one instead
        // of raising a dead one.
        if (!mixer.is_playing(v.id)) {
            it = voices.erase(it);
            continue;
        }
        if (v.step == 0.0f) {
            ++it;
            continue;
        }
        v.level += v.step;
        // The step's sign tells from which side the level nears its target. Setting the level to
        // the target removes the rounding error of the added steps, and the zero step ends the
        // fade.
        if ((v.step > 0.0f && v.level >= v.target) || (v.step < 0.0f && v.level <= v.target)) {
            v.level = v.target;
            v.step = 0.0f;
        }
        // A voice faded to silence is freed instead of running on at gain 0. One that starts at
        // level 0 survives, because its first upward step has already been added.
        if (v.level <= 0.0f) {
            mixer.stop(v.id);
            it = voices.erase(it);
            continue;
        }
        if (auto p = mixer.params(v.id)) {
            p->gain = v.level * v.gain;
            mixer.set_params(v.id, *p);
        }
        ++it;
    }
}

void MatchAudio::silence(zvk_audio::SharedMixer& mixer, Emitter e) {
    const auto v = voices.find(e);
    if (v == voices.end()) return;
    const auto id = v->second.id;
    voices.erase(v);
    auto m = mixer.lock();
    m->stop(id);
}

// The queues are emptied too, or a goal horn already waiting would still sound on a later tick.
// `started` and `seen` are kept, so further ticks repeat neither the opening sounds nor old
// events.
void MatchAudio::stop(zvk_audio::SharedMixer& mixer) {
    {
        auto m = mixer.lock();
        for (const auto& [e, v] : voices) m->stop(v.id);
    }
    voices.clear();
    delayed_plays.clear();
    delayed_fades.clear();
}

void MatchAudio::events(const Context& cx, const zvk_sim::world::Match& match, bool kick_off) {
    // Ball holder first: its side's change restarts the low bed.
    if (match.holder && *match.holder < match.players.size()) {
        const std::uint64_t t = match.players[*match.holder].team;
        // `holder_team` starts empty, so the first holder seen counts as a change. A loose ball
        // leaves it alone, and nothing plays if the same side picks the ball up again.
        if (holder_team != t) {
            holder_team = t;
            play(cx, 0, 18, 1.0f, 0.0f);
            silence(cx.mixer, 2);
            if (!kick_off) {
                if (t != 0) play(cx, 5, 31, 1.0f, 0.0f);
                else play(cx, 3, 15, 1.0f, 0.0f);
            }
        }
    }

    const auto& list = match.events;
    // Clamped in case the list has become shorter: with `seen` at 10 and 4 events in the list,
    // nothing is replayed and `seen` drops to 4.
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(seen, list.size()));
    for (std::size_t i = from; i < list.size(); ++i) {
        const auto& ev = list[i];
        // The cases are the numeric values of `EventKind`, so renumbering that enum would shift
        // the sounds without a compile error.
        switch (static_cast<std::uint8_t>(ev.kind)) {
            case 2: play(cx, 13, 6, 1.0f, 0.0f); break;
            case 5:
                if (ev.sub == 9) {
                    silence(cx.mixer, 2);
                    play(cx, 9, 31, 1.0f, 0.0f);
                }
                play(cx, 13, 6, 1.0f, 0.0f);
                break;
            case 6: {
                if (ev.a == 0) play(cx, 2, 20, 1.0f, 0.0f);
                play(cx, 3, 15, 1.0f, 0.0f);
                const double r = audio::sound_draw(65, ticks);
                // For a draw from 0 up to but not including 1, the horn waits 200 to 499 ms. That
                // is 5 to 12 ticks, as 4.8 rounds to 5 and 11.976 to 12.
                const auto d = static_cast<std::uint64_t>(std::round((std::floor(r * 300.0) + 200.0) * 24.0 / 1000.0));
                delayed_plays.push_back({ticks + d, 7, 65});
                // The fade starts 96 ticks, or 4 seconds, after the horn and lasts one second. The
                // cheer below keeps the same distance: due after 5 ticks, fading after 101.
                delayed_fades.push_back({ticks + d + 96, 7, 1000.0f});
                play(cx, 8, 27, 1.0f, 0.0f);
                delayed_plays.push_back({ticks + 5, 6, 27});
                delayed_fades.push_back({ticks + 101, 6, 1000.0f});
                break;
            }
            case 14:
                play(cx, 15, 12, 1.0f, 0.0f);
                // These two beds settle at half level. `play` aims at 1.0, so target and step are
                // rewritten after it, giving 0.5 / 24 per tick from silence; the search is needed
                // because `play` may have found no sound.
                for (const auto& [e, id] : {std::pair<Emitter, std::uint32_t>{19, 18}, {20, 20}}) {
                    play(cx, e, id, 0.0f, 1000.0f);
                    if (const auto v = voices.find(e); v != voices.end()) {
                        v->second.target = 0.5f;
                        v->second.step = (0.5f - v->second.level) / 24.0f;
                    }
                }
                play(cx, 21, 15, 1.0f, 0.0f);
                play(cx, 22, 29, 1.0f, 0.0f);
                break;
            case 19: play(cx, 12, 60, 1.0f, 0.0f); break;
            case 20:
                // Just the low byte selects the sound, so 0x102 counts as 2.
                switch (ev.a & 0xFF) {
                    case 0: play(cx, 21, 15, 1.0f, 0.0f); break;
                    case 2:
                        silence(cx.mixer, 15);
                        play(cx, 21, 15, 1.0f, 0.0f);
                        break;
                    case 5: play(cx, 23, 31, 1.0f, 0.0f); break;
                    default: break;
                }
                break;
            case 21: play(cx, 18, 81, 1.0f, 0.0f); break;
            case 23:
                play(cx, 17, 26, 1.0f, 0.0f);
                play(cx, 16, 9, 1.0f, 0.0f);
                break;
            case 24: play(cx, 18, 74, 1.0f, 0.0f); break;
            case 26: play(cx, 16, 9, 1.0f, 0.0f); break;
            default: break;
        }
    }
    seen = list.size();
}

void MatchAudio::race(const Context& cx, const zvk_sim::world::Match& match, const zvk_sim::human::Input* input) {
    const auto& race = match.race;
    if (race) {
        const double d = race->seekers[0].param - race->seekers[1].param;
        // A gap of 1.0 or less keeps the last leader, so seekers running side by side do not set
        // off cheer after cheer. `race_leader` is true when seeker 1 is ahead, and the first
        // leader found brings no cheer.
        if (std::fabs(d) > 1.0) {
            if (race_leader && *race_leader != (d < 0.0)) play(cx, 21, 15, 1.0f, 0.0f);
            race_leader = d < 0.0;
        }
        for (std::size_t i = 0; i < 2; ++i) {
            const bool edge = std::fabs(race->seekers[i].offset) >= 0.999;
            bool& horn = i == 0 ? horn0 : horn1;
            // The horns sound on reaching the edge, not while staying there; the flag clears when
            // the offset falls below 0.999.
            if (edge && !horn) play(cx, 22, 29, 1.0f, 0.0f);
            horn = edge;
        }
    }

    const bool any_human = human_team.has_value() || match.teams[0].human || match.teams[1].human;
    if (race && any_human) {
        // `human_team` takes precedence over the teams' own flags; without it, seeker 0 is
        // followed if both sides are human.
        const std::size_t h = human_team ? (*human_team == 0 ? 0 : 1) : (match.teams[0].human ? 0 : 1);
        const auto& seeker = race->seekers[h];
        const bool inside =
            match.race_rules.boost_recharge_sweet_spot_size > std::min(std::fabs(seeker.offset), 1.0);
        if (seeker.boosting) {
            if (!seeker_boosting) {
                play(cx, 24, 5, 1.0f, 0.0f);
                play(cx, 25, 14, 0.0f, 500.0f);
                play(cx, 26, 2, 1.0f, 0.0f);
            }
            seeker_boosting = true;
            // Tracked without a sound during the boost, so emitter 27 plays after it only if the
            // state differs from that of the last boosting tick.
            in_sweet_spot = inside;
        } else {
            if (seeker_boosting) {
                down(25, 12.0f);
                down(26, 12.0f);
            }
            seeker_boosting = false;
            if (inside != in_sweet_spot) {
                in_sweet_spot = inside;
                play(cx, 27, inside ? 30 : 77, 1.0f, 0.0f);
            }
        }
        return;
    }
    // Reached when the race or its human side is gone; a boost still sounding then has to be faded
    // out here, since its loops do not end by themselves.
    if (seeker_boosting) {
        down(25, 12.0f);
        down(26, 12.0f);
        seeker_boosting = false;
    }
    if (input && !race) {
        const bool held = input->boost_held;
        // Press and release are found by comparing with the last tick that had a pad; a tick
        // without one leaves `boost_held` alone.
        if (held && !boost_held) play(cx, 10, 13, 1.0f, 0.0f);
        if (!held && boost_held) {
            down(10, 12.0f);
            play(cx, 11, 22, 1.0f, 0.0f);
        }
        boost_held = held;
    }
}

void MatchAudio::tick(const Context& cx, const zvk_sim::world::Match& match, const zvk_sim::human::Input* input) {
    ticks += 1;
    if (!started) {
        started = true;
        play(cx, 0, 18, 1.0f, 0.0f);
        play(cx, 14, 28, 1.0f, 0.0f);
        play(cx, 28, 28, 1.0f, 0.0f);
    }

    // This scan must come before `events`, which moves `seen` to the end of the list.
    const auto& list = match.events;
    bool kick_off = false;
    for (std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(seen, list.size())); i < list.size(); ++i)
        kick_off = kick_off || list[i].kind == EventKind::Restart;
    events(cx, match, kick_off);

    const std::uint8_t z = audio::ball_zone(match);
    const std::uint8_t away = match.last_team == 1u ? 1 : 0;
    // `away` is 0 or 1, so the initial 2 makes the first tick set the beds. Later only a change of
    // zone or side gets through, which keeps the cheer and horns from sounding again each tick.
    if (last_away == 2 || z != last_zone || away != last_away) {
        last_zone = z;
        last_away = away;
        if (z == 1 && !away) {
            up(cx, 1, 19);
            up(cx, 2, 20);
            play(cx, 3, 15, 1.0f, 0.0f);
            play(cx, 4, 29, 1.0f, 0.0f);
        } else if (z == 3 && !away) {
            up(cx, 1, 19);
            down(2, 72.0f);
        } else if (away && (z == 1 || z == 3)) {
            up(cx, 1, 19);
        } else if (away && (z == 0 || z == 2)) {
            down(1, 72.0f);
        } else if (!away) {
            down(1, 72.0f);
            down(2, 72.0f);
        }
    }

    race(cx, match, input);

    std::vector<DelayedPlay> due_plays;
    // Due entries are copied out while they are erased and handled afterwards. Plays go before
    // fades, so a fade due in the same tick as its play finds the new voice.
    std::erase_if(delayed_plays, [&](const DelayedPlay& p) {
        if (p.due > ticks) return false;
        due_plays.push_back(p);
        return true;
    });
    for (const DelayedPlay& p : due_plays) play(cx, p.emitter, p.id, 1.0f, 0.0f);
    std::vector<DelayedFade> due_fades;
    std::erase_if(delayed_fades, [&](const DelayedFade& f) {
        if (f.due > ticks) return false;
        due_fades.push_back(f);
        return true;
    });
    for (const DelayedFade& f : due_fades)
        if (const auto v = voices.find(f.emitter); v != voices.end()) {
            v->second.target = 0.0f;
            v->second.step = -v->second.level / fade_ticks(f.ms);
        }

    // Locked only now, because `play` and `silence` take the lock themselves. As the last step it
    // also moves fades set in this tick: a 24-tick fade begun in tick 100 ends in tick 123.
    auto m = cx.mixer.lock();
    apply_fades(*m);
}

// Prefixes are matched without regard to case, so "Summer" leads to Brk_Sum, while "su" is too
// short and is tried as a folder name. Either of the two maps is enough to accept a folder; with
// neither, england is used.
std::string stadium_folder(const zvk_assets::vfs::Vfs& vfs, std::string_view stadium) {
    std::string sub;
    if (starts_with(stadium, "brk") || starts_with(stadium, "sum")) sub = "Brk_Sum";
    else if (starts_with(stadium, "chal")) sub = "chal_01";
    else sub = std::string(stadium);
    std::string folder = fmt::format("Audio/Stadium/{}", sub);
    if (vfs.exists(folder + "/crowd.map") || vfs.exists(folder + "/stadium.map")) return folder;
    return "Audio/Stadium/england";
}

}  // namespace zvk_game::matchaudio
