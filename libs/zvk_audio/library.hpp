#pragma once
// The old game's sound library: banks out of the big bank file by the hash
// of their file names, single sounds of banks, the per-category sound maps
// and the sounds their events play, speech table entries and their clips,
// each found through the game's file system and decoded on demand.
//
// Threads: every operation may be called from any number of threads at
// once on one library. Each of the four caches (banks, stream-bank sounds,
// sound maps, speech tables) has its own mutex, held only to look up or to
// insert, never while a file is read, parsed or decoded, and never two at a
// time. Callers racing for one key both do the work; the first to insert
// wins and both get its value. The caches only grow; what they hand out is
// immutable and reference-counted, so it may outlive the library.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/error.hpp"
#include "zvk_audio/mixer.hpp"
#include "zvk_formats/audio.hpp"
#include "zvk_formats/sound_map.hpp"

namespace zvk_audio::library {

using mixer::Sound;
using zvk_assets::vfs::Vfs;

// A BNKl bank decoded whole: one entry per slot, null for an empty slot.
struct DecodedBank {
    std::vector<Sound> sounds;
};

// A bank of SCHl streams decoded one at a time: the bytes as read and where
// each stream begins, relative to the bank's first byte.
struct StreamBank {
    zvk_assets::vfs::Bytes bytes;
    std::vector<std::uint32_t> offsets;
};

using Bank = std::variant<DecodedBank, StreamBank>;

// A speech table entry: its bytes, where its "HrIn" tag is, its label.
struct SpeechFile {
    zvk_assets::vfs::Bytes bytes;
    std::size_t hrin = 0;
    std::string label;
};

class Library {
public:
    static Result<Library> open(const Vfs& vfs);

    Library(Library&&) noexcept;
    Library& operator=(Library&&) noexcept;
    ~Library();

    // `id`: the path hash of the bank's file name.
    Result<std::shared_ptr<const Bank>> bank(const Vfs& vfs, std::uint32_t id) const;
    // Nothing for an empty slot of a decoded bank; `number` counts from 1.
    Result<std::optional<Sound>> bank_sound(const Vfs& vfs, std::string_view bank_name, std::uint32_t number) const;
    Result<std::shared_ptr<const zvk_formats::sound_map::SoundMap>> category(const Vfs& vfs,
                                                                             std::string_view path) const;
    // Nothing when the event has nothing to play; `r` in 0..1 picks the choice.
    Result<std::optional<Sound>> event(const Vfs& vfs, std::string_view path, std::uint32_t id, float r) const;

    Result<std::shared_ptr<const zvk_formats::audio::Fat>> speech_fat(const Vfs& vfs, std::string_view language) const;
    Result<SpeechFile> speech_file(const Vfs& vfs, std::string_view language, std::string_view name) const;
    Result<std::vector<Sound>> speech(const Vfs& vfs, std::string_view language, std::string_view name) const;
    // The stream in blocks [b0, b1) of 256 bytes of the entry; not cached.
    Result<Sound> speech_clip(const Vfs& vfs, std::string_view language, std::string_view name, std::uint16_t b0,
                              std::uint16_t b1) const;
    Result<std::vector<std::uint8_t>> speech_sentences(const Vfs& vfs, std::string_view language,
                                                       std::string_view name) const;

    const zvk_formats::audio::Fat& table() const { return table_; }

    // For tests of the caches' races: called with the cache's name ("banks",
    // "sounds", "maps", "speech_tables") after the work and before the lock
    // is taken to insert. Set it before any thread uses the library.
    void set_before_insert(std::function<void(std::string_view)> hook);

private:
    struct Caches;

    Library(zvk_formats::audio::Fat table);
    Result<zvk_formats::audio::FatFile> speech_record(const Vfs& vfs, std::string_view language,
                                                      std::string_view name) const;

    zvk_formats::audio::Fat table_;
    std::unique_ptr<Caches> caches_;
};

// The SCHl stream at `offset` of `bytes`, decoded; errors carry `label`.
Result<Sound> stream_at(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::string_view label);

}  // namespace zvk_audio::library
