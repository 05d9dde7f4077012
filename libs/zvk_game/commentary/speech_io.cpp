/*
 * Carries speech from the game's files to the mixer. `events` and `banks` load what an Engine
 * works with, and `fetch` turns a Line's pairs of bank and clip numbers into sounds, using the
 * engine's banks as the index. `say` joins these steps: it fetches, logs and then plays the clips
 * one after another on a single voice. Failures are printed to stderr and the work goes on with
 * what is left.
 */
#include "zvk_game/commentary/speech_io.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_formats/audio.hpp"

namespace zvk_game::commentary {

namespace mixer = zvk_audio::mixer;

std::optional<std::vector<speech::Event>> events(const zvk_assets::vfs::Vfs& vfs, std::string_view path) {
    auto bytes = vfs.read(path);
    if (!bytes) {
        fmt::print(stderr, "{}: {}\n", path, bytes.error().text());
        return std::nullopt;
    }
    auto file = speech::parse_evt(bytes->view());
    if (!file) {
        fmt::print(stderr, "{}: {}\n", path, file.error().text());
        return std::nullopt;
    }
    return std::move(file->events);
}

std::vector<Loaded> banks(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                          std::span<const std::string_view> codes, std::uint32_t seed) {
    // Lower case with backslashes, as it is compared with the lowered path stored inside the
    // header. What follows the prefix becomes `data_file`, the name later used to fetch clips.
    constexpr std::string_view kPrefix = "audio\\english\\dat\\";
    std::vector<Loaded> found;
    std::vector<std::vector<std::uint8_t>> tables;
    for (const std::string_view code : codes) {
        for (const std::string& path : vfs.list_dir(fmt::format("Audio/English/hdr/{}", code))) {
            const std::string lower = zvk_core::ascii_lower(path);
            if (lower.size() <= 3 || !lower.ends_with(".hdr")) continue;
            const auto bytes = vfs.read(path);
            // Stays empty when the file cannot be read, the header does not parse, its path lies
            // outside the prefix or the bank does not parse; all four end in the one message
            // below.
            std::optional<speech::Bank> bank;
            std::string data_file;
            std::vector<std::uint8_t> table;
            if (bytes)
                if (auto hdr = zvk_formats::audio::read_hdr(bytes->view())) {
                    const std::string header_path = zvk_core::ascii_lower(hdr->path);
                    if (header_path.starts_with(kPrefix)) {
                        data_file = header_path.substr(kPrefix.size());
                        table.assign(hdr->payload.begin(), hdr->payload.end());
                        if (auto parsed = speech::parse_bank(hdr->payload)) bank = std::move(*parsed);
                    }
                }
            if (!bank) {
                fmt::print(stderr, "{}: not a speech bank\n", path);
                continue;
            }
            const auto cut = path.find_last_of("/\\");
            Loaded loaded = Loaded::create(std::move(*bank), data_file, path.substr(cut == std::string::npos ? 0 : cut + 1));
            const std::uint32_t parts = loaded.bank.partition.value_or(0);
            if (parts != 0) {
                // The seed picks one of `parts` runs of neighbouring clips. With 10 clips, 3 parts
                // and seed 7, k is 1 and clips 3 to 5 are available. Each run ends where the next
                // begins, so together they cover the bank, and 64 bits keep the products from
                // wrapping.
                const std::uint64_t n = loaded.bank.clips.size(), k = seed % parts;
                const std::uint64_t from = n * k / parts, to = n * (k + 1) / parts;
                std::vector<bool> available(n, false);
                for (std::uint64_t i = from; i < to; ++i) available[i] = true;
                loaded.available = std::move(available);
            }
            // Pushed together with the bank, so that `tables[i]` belongs to `found[i]`.
            tables.push_back(std::move(table));
            found.push_back(std::move(loaded));
        }
    }
    std::vector<Loaded> kept;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto copies = std::count_if(found.begin(), found.end(), [&](const Loaded& o) {
            return zvk_core::eq_ignore_ascii_case(o.data_file, found[i].data_file);
        });
        if (copies > 1) {
            const auto sentences = library.speech_sentences(vfs, "English", found[i].data_file);
            if (sentences && !sentences->empty() &&
                !(sentences->size() <= tables[i].size() && std::equal(sentences->begin(), sentences->end(), tables[i].begin())))
                continue;
        }
        kept.push_back(std::move(found[i]));
    }
    return kept;
}

std::vector<mixer::Sound> fetch(const Engine& engine, const Line& line, const zvk_audio::library::Library& library,
                                const zvk_assets::vfs::Vfs& vfs, bool report) {
    std::vector<mixer::Sound> out;
    for (const auto& [b, c] : line.clips) {
        // Numbers outside the loaded banks are passed over without a message, even with `report`
        // set.
        if (b >= engine.banks.size() || c >= engine.banks[b].bank.clips.size()) continue;
        const Loaded& bank = engine.banks[b];
        const auto& clips = bank.bank.clips;
        // A clip stores only its start, so it ends where the next one starts. With offsets 0, 40,
        // 90 and a bank end of 120, clip 1 is 40 to 90 and clip 2 is 90 to 120.
        const std::uint16_t end = c + 1 < clips.size() ? clips[c + 1].offset : bank.bank.end;
        auto sound = library.speech_clip(vfs, "English", bank.data_file, clips[c].offset, end);
        if (!sound) {
            if (report) fmt::print(stderr, "speech: {}\n", sound.error().text());
            continue;
        }
        out.push_back(std::move(*sound));
    }
    return out;
}

std::string describe(const Engine& engine, const Line& line) {
    const auto event = engine.find(line.id);
    std::string clips;
    for (const auto& [b, c] : line.clips) {
        if (!clips.empty()) clips += ", ";
        // The bank number is checked because it indexes the engine's banks; the clip number is
        // only printed.
        clips += fmt::format("{} {}", b < engine.banks.size() ? engine.banks[b].label : "?", c);
    }
    return fmt::format("{}: {}", event ? engine.events[*event].name : "?", clips);
}

std::optional<mixer::VoiceId> say(const Engine& engine, const Line& line, const zvk_audio::library::Library& library,
                                  const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& shared,
                                  std::optional<std::string_view> log_tag, float gain) {
    // Fetched before the lock is taken, so the mixer is not held while clips are loaded.
    auto sounds = fetch(engine, line, library, vfs, true);
    // Logged before the empty check, so a line whose clips all failed still shows up.
    if (log_tag) fmt::print(stderr, "{}: {}\n", *log_tag, describe(engine, line));
    if (sounds.empty()) return std::nullopt;
    // Held to the end of the function, so that others who take the lock find the voice with all
    // its clips queued.
    auto m = shared.lock();
    const mixer::Params params{gain, 0.0f, 1.0f, mixer::Bus::Speech, false};
    const mixer::VoiceId voice = m->play(std::move(sounds.front()), params);
    for (std::size_t i = 1; i < sounds.size(); ++i) m->queue(voice, std::move(sounds[i]));
    return voice;
}

}  // namespace zvk_game::commentary
