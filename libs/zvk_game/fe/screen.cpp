/*
 * Runs the front-end session without a window for a fixed number of frames and draws its end state
 * into a picture. Each frame feeds the first pad, steps the flow manager, lets the cutscene
 * answers act, tells the disc what is loaded and builds a draw list; logs and the optional speech
 * recording follow from the same frame. The last two draw lists are kept so that the final picture
 * can be a blend of them. Environment variables choose the optional parts, and the helpers turn
 * the flow's state into text for standard error.
 */
#include "zvk_game/fe/screen.hpp"

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zvk_audio/output.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_formats/ovra_audio.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_frontend/layouts/store.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/display/modes.hpp"
#include "zvk_game/fe/current_screen.hpp"
#include "zvk_game/fe/display_modes.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/render.hpp"
#include "zvk_game/fe/screen_fit.hpp"
#include "zvk_game/fe/screen_input.hpp"
#include "zvk_game/fe/start.hpp"
#include "zvk_game/fe/tool_disc.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/fematch/spec.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/record/keys_file.hpp"
#include "zvk_game/record/save_card.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_game::fe {

namespace {

namespace ev = zvk_vrell::frontend::engine_event;
using zvk_frontend::session::Flow;

// Samples a second for each channel. At 24 frames a second one frame takes 44160 / 24 = 1840 of
// them, or 3680 over two channels; the rate and the frame size must change together or the sound
// drifts from the frames.
constexpr std::uint32_t kRate = 44160;
constexpr std::size_t kSamplesPerFrame = 3680;  // 1,840 two-channel sample frames

// The view points into the environment's own storage, so it holds only while the variable is left
// unchanged. A variable set to nothing gives an empty view, not none, so the switches tested only
// for presence are on even then.
std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

std::string quoted_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + zvk_core::debug_str(names[i]);
    return out + "]";
}

// The map hands out its names in sorted order, so equal counts give equal text from run to run.
std::string tally(const std::map<std::string, std::uint32_t>& counts) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, count] : counts) {
        out += fmt::format("{}{}: {}", first ? "" : ", ", zvk_core::debug_str(name), count);
        first = false;
    }
    return out + "}";
}

// The file pairs of a load set as an optional list.
std::string pairs_text(const zvk_formats::flow::LoadSet* set) {
    // A missing set and an empty one read differently: "None" against "Some([])".
    if (!set) return "None";
    std::string out = "Some([";
    for (std::size_t i = 0; i < set->entries.size(); ++i)
        out += fmt::format("{}({}, {})", i ? ", " : "", zvk_core::debug_str(set->entries[i].first),
                           zvk_core::debug_str(set->entries[i].second));
    return out + "])";
}

// The screen the manager is going to, else the current one.
std::string audio_screen(const Flow& flow) {
    // An index past the screens counts as none, so a bad loading index still falls through to the
    // current screen.
    const auto& m = flow.manager;
    for (const auto& index : {m.loading, m.current})
        if (index && *index < m.screens.size()) return m.screens[*index].name;
    return "?";
}

// The card and the keys are independent: if one can't be had, the host keeps what it had for that
// one.
void use_save_folder(Flow& flow) {
    if (auto card = record::save_card()) flow.host.memory_card.card = std::make_shared<record::SaveCard>(std::move(*card));
    if (auto keys = record::keys_file()) flow.host.keys = zvk_vrell::keys::Keys::with_file(std::move(*keys));
}

// The front end's speech, rendered frame by frame into 16-bit samples.
struct Recording {
    audio::Audio audio;
    std::vector<std::int16_t> samples{};
    // Sized once to exactly one frame, since the mixer fills the whole buffer it is given.
    std::vector<float> buffer = std::vector<float>(kSamplesPerFrame);
    // Carried from frame to frame so that an event is heard once. It is an index into the host's
    // list, which therefore has to keep its old entries while a recording runs.
    std::size_t handled = 0;  // engine events heard

    // New events are handed over first, then the speech is ticked and the mixer rendered, so
    // speech started in a frame can sound in that same frame's samples. To be called once for each
    // frame, in order.
    void frame(const Flow& flow, std::uint64_t f) {
        // The briefing is asked for ahead of the first frame's events, and only if the variable
        // holds two numbers.
        if (f == 0)
            if (const auto brief = env("ZVK_FE_BRIEF"); brief)
                if (const auto pair = briefing(*brief))
                    if (auto* speech = audio.fe_speech()) speech->briefing(pair->first, pair->second);
        const auto& events = flow.host.engine_events;
        for (; handled < events.size(); ++handled) {
            // Events of other kinds fall through all three tests and still count as handled.
            const auto& e = events[handled];
            if (const auto* r = std::get_if<ev::ResultsSpeech>(&e)) {
                if (auto* speech = audio.fe_speech()) speech->results(r->a, r->b, r->c);
            } else if (const auto* s = std::get_if<ev::FrontendSpeech>(&e)) {
                if (auto* speech = audio.fe_speech()) speech->frontend(s->a, s->b, s->c);
            } else if (const auto* c = std::get_if<ev::ChallengeSpeech>(&e)) {
                audio.challenge_speech(c->a, c->b);
            }
        }
        audio.speech_tick();
        audio.mixer().lock()->render(buffer);
        // A silent frame adds its 3680 samples too, which keeps the recording as long as the run:
        // 48 frames make 2.0 s.
        for (float sample : buffer) samples.push_back(pcm_sample(sample));
    }

    // A failed write is only reported, so the closing lines and the picture still follow.
    void write(const std::string& path) const {
        zvk_formats::ovra_audio::Pcm pcm{samples, 2, kRate};
        if (auto written = write_output(path, pcm.to_wav()); !written) {
            std::cerr << written.error() << "\n";
            return;
        }
        std::cerr << fmt::format("wrote {} ({:.1f} s)\n", path, static_cast<double>(pcm.frames()) / kRate);
    }
};

void log_spec(const Flow& flow) {
    std::cerr << fematch::spec(flow).debug() << "\n";
    for (const char* name : {"Team1LoadSet", "Team2LoadSet"}) {
        // A variable the flow hasn't stored is looked up as 0.
        const std::uint32_t value = fematch::stored(flow, name).value_or(0);
        std::cerr << fmt::format("{} {:#x}: {}\n", name, value,
                                 pairs_text(zvk_frontend::disc::load_set(flow.load_sets, value)));
    }
}

// The flow node's name for the per-frame trace: "?" without one.
std::string traced_node(const Flow& flow, std::uint32_t node) {
    // Both a node past the end and a node without a name give "?".
    const auto& nodes = flow.manager.flow.nodes;
    if (node < nodes.size() && nodes[node].name) return *nodes[node].name;
    return "?";
}

// The closing lines: "at {node} (state {state}), layers [...]" and, when
// the current screen is loaded, "load sets [...]" (each a load set's name,
// else the reference in hexadecimal), each with its line end.
std::vector<std::string> closing_lines(const Flow& flow) {
    // The state and load sets need a loaded screen, while the layers come from the current one, so
    // layers can be listed beside "None".
    const zvk_vrell::screens::Screen* screen = loaded_screen(flow);
    std::vector<std::string> layers;
    if (const zvk_vrell::screens::Screen* current = current_screen(flow))
        for (std::size_t l : current->layers)
            if (l < flow.host.layers.size()) layers.push_back(flow.host.layers[l].name);
    std::vector<std::string> out;
    out.push_back(fmt::format("at {} (state {}), layers {}\n", flow.node_name(flow.manager.node),
                              screen ? fmt::format("Some({})", screen->state) : "None", quoted_list(layers)));
    if (screen) {
        std::string sets = "[";
        for (std::size_t i = 0; i < screen->load_sets.size(); ++i) {
            const std::uint32_t ref = screen->load_sets[i];
            const auto* set = zvk_frontend::disc::load_set(flow.load_sets, ref);
            sets += (i ? ", " : "") + (set ? zvk_core::debug_str(set->name) : fmt::format("{:#x}", ref));
        }
        out.push_back("load sets " + sets + "]\n");
    }
    return out;
}

}  // namespace

// The checks come first because later lines read the output path and the started flow without
// testing them again; fail and usage must not return.
void screen(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (!args.out) fail(std::string_view("screen needs --out FILE.png"));
    if (auto finite = require_finite_time(args); !finite) usage(finite.error());
    auto started = start_flow(args, vfs);
    if (!started) fail(started.error());
    Flow flow = std::move(*started);
    auto& host = flow.host;
    auto& vm = flow.vm;
    const std::uint32_t width = args.size.width, height = args.size.height;
    // Done before the first frame, so the screens find the modes when they run. The requested
    // picture size stands in for a display.
    give_display_modes(host, vm, display::headless_modes(width, height), width, height);
    if (env("ZVK_SAVE_DIR")) use_save_folder(flow);

    const std::shared_ptr<zvk_frontend::disc::Disc> disc = tool_disc(args, vfs, flow.resources, host);
    zvk_frontend::layouts::Layouts::create_default().apply(host, *disc);

    const std::optional<std::uint64_t> until = boot_until(env("ZVK_BOOT_UNTIL"));
    const std::optional<std::string_view> wav = env("ZVK_FE_WAV");
    std::optional<Recording> recording;
    // The mixer plays to no device: its sound is pulled by the recording, one frame's worth at a
    // time, so the run needn't keep real time.
    if (wav) recording.emplace(Recording{audio::Audio::with(vfs, zvk_audio::output::Output::offline(kRate))});
    const bool audio_log = env("ZVK_AUDIO_LOG").has_value();

    const std::uint64_t frames = frame_count(args.time);
    // The newest draw list and the one before it. After a run of a single frame the older one is
    // still empty.
    zvk_vrell::draw::DrawList last, before;
    // Empty at first, so the starting node is printed too; after that a line appears only when the
    // node changes.
    std::optional<std::uint32_t> printed;
    CutsceneAnswers cutscenes;
    std::size_t log_position = 0;
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto& input = host.pads.input[0];
        // The automatic press comes before the script because it writes Choose at every frame
        // below its limit; the other way round it would wipe out a scripted Choose.
        if (flow.booted) boot_press(f, until, input);
        if (const auto pads = env("ZVK_PADS")) apply_key_script(key_script(*pads), f, input);

        // The pad has to be filled by now, as this step is what reads it.
        flow.manager.frame(host, vm);
        if (printed != flow.manager.node) {
            std::cerr << fmt::format("[{}] at {}\n", f, traced_node(flow, flow.manager.node));
            printed = flow.manager.node;
        }

        cutscenes.frame(flow, std::cerr);

        // Comes after the step that may change the screen and before the draw that uses the disc,
        // so the two agree on what is loaded.
        disc->set_loaded(flow.manager, flow.load_sets);
        // The old list is moved out, not copied; the next line refills the emptied one.
        before = std::move(last);
        last = flow.draw(disc);
        zvk_frontend::session::log_lines(host, f, log_position);
        if (recording) recording->frame(flow, f);

        std::vector<std::uint32_t> sounds;
        // Taken even when nothing is logged, so the host's queue starts each frame empty and a
        // logged sound belongs to the frame shown beside it.
        sounds.swap(host.audio_events);
        if (audio_log && !sounds.empty())
            std::cerr << fmt::format("[{}] {}: audio events [{}] (the front end's score {})\n", f, audio_screen(flow),
                                     fmt::join(sounds, ", "),
                                     disc->package_loaded("audio/music/fe") ? "loaded" : "not loaded");
    }

    if (recording) recording->write(std::string(*wav));
    zvk_frontend::session::report(flow, 0);
    if (env("ZVK_SPEC_LOG")) log_spec(flow);
    for (const std::string& line : closing_lines(flow)) std::cerr << line;
    if (env("ZVK_FE_LIST")) {
        print_list(last, host, *disc);
        std::cerr << fmt::format("clips not found {}; natives not ported {}\n", tally(host.clips_not_found),
                                 tally(host.unported));
    }

    // Without a usable factor the last list is drawn as it is.
    const std::optional<float> t = blend_factor(env("ZVK_FE_BLEND"));
    const zvk_vrell::draw::DrawList picture = t ? zvk_vrell::draw::DrawList::blend(last, before, *t) : last;
    // The time handed to the picture is that of the whole run: 36 frames are 1.5 s.
    if (auto drawn = render(picture, host, *disc, width, height, *args.out, static_cast<double>(frames) / 24.0,
                            flag_store(host, vm), args.look);
        !drawn)
        fail(drawn.error());
}

}  // namespace zvk_game::fe
