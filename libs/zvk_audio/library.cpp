/*
 * Finds, decodes and caches the game's sounds on demand, starting from a bank table read once at
 * opening. An event goes through its category map to a bank and then to one sound; speech goes
 * through a per-language table to a record in that language's data file. Banks, sounds of
 * offset-list banks, maps and speech tables are cached, while speech audio is read and decoded
 * anew at each call. The file view is passed into each call and is not part of any cache key, so
 * one library belongs with one set of game data.
 */
#include "zvk_audio/library.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_formats/schl.hpp"

namespace zvk_audio::library {

namespace {

using zvk_core::fail;
namespace za = zvk_formats::audio;
namespace sm = zvk_formats::sound_map;

constexpr const char* kTablePath = "Audio/cats/banks.fat";
constexpr const char* kBankData = "Audio/banks.dat";

// One cache: looked up and inserted under its mutex, which is never held
// while the value is made. The first insert for a key wins.
template <class K, class V>
class Cache {
public:
    std::shared_ptr<const V> find(const K& key) {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }
    // try_emplace leaves an existing entry alone, and what is returned is the stored pointer. When
    // two threads make the same value at once, both go on with the one inserted first.
    std::shared_ptr<const V> insert(const K& key, std::shared_ptr<const V> value) {
        const std::lock_guard<std::mutex> hold(mutex_);
        return map_.try_emplace(key, std::move(value)).first->second;
    }

private:
    std::mutex mutex_;
    std::map<K, std::shared_ptr<const V>> map_;
};

Sound share(zvk_formats::ovra_audio::Pcm pcm) {
    return std::make_shared<const zvk_formats::ovra_audio::Pcm>(std::move(pcm));
}

bool tag_at(std::span<const std::uint8_t> bytes, std::uint64_t at, const char* tag) {
    return zvk_formats::util::has_bytes(bytes, at, 4) && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

// Kept behind a pointer because mutexes cannot move, while a Library can. The caches are
// independent of each other, and an entry stays until the library goes.
struct Library::Caches {
    Cache<std::uint32_t, Bank> banks;
    Cache<std::uint64_t, zvk_formats::ovra_audio::Pcm> sounds;  // bank id << 32 | sound number
    Cache<std::string, sm::SoundMap> maps;
    Cache<std::string, za::Fat> speech_tables;
    std::function<void(std::string_view)> before_insert;

    void about_to_insert(std::string_view cache) const {
        if (before_insert) before_insert(cache);
    }
};

Library::Library(za::Fat table) : table_(std::move(table)), caches_(std::make_unique<Caches>()) {}
Library::Library(Library&&) noexcept = default;
Library& Library::operator=(Library&&) noexcept = default;
Library::~Library() = default;

// Nothing guards the hook, so it must be set before other threads use the library. It runs outside
// the cache mutexes, just before a value made on a miss is inserted, and gets the cache's name.
void Library::set_before_insert(std::function<void(std::string_view)> hook) { caches_->before_insert = std::move(hook); }

Result<Library> Library::open(const Vfs& vfs) {
    auto bytes = vfs.read(kTablePath);
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    auto table = za::Fat::parse(bytes->view());
    if (!table) return fail(Error::from_format(kTablePath, std::move(table.error())));
    return Library(std::move(*table));
}

Result<std::shared_ptr<const Bank>> Library::bank(const Vfs& vfs, std::uint32_t id) const {
    if (auto cached = caches_->banks.find(id)) return cached;
    const auto record = std::find_if(table_.files.begin(), table_.files.end(),
                                     [&](const za::FatFile& f) { return f.name_hash == id; });
    if (record == table_.files.end()) return fail(Error::not_found(fmt::format("bank {:#010x} in {}", id, kTablePath)));
    auto bytes = vfs.read_range(kBankData, record->offset, record->size);
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    const std::string label = fmt::format("{} bank at {:#x}", kBankData, record->offset);
    const auto view = bytes->view();

    std::shared_ptr<const Bank> made;
    // The tag decides the form: a BNKl bank is decoded whole at once, while anything else is taken
    // as a list of offsets whose sounds bank_sound decodes one by one.
    if (tag_at(view, 0, "BNKl")) {
        auto slots = zvk_formats::ovra_audio::decode_bnk(view);
        if (!slots) return fail(Error::from_format(label, std::move(slots.error())));
        DecodedBank decoded;
        // An empty slot stays as a null pointer, so the sounds after it keep their numbers.
        for (auto& slot : *slots) decoded.sounds.push_back(slot ? share(std::move(*slot)) : nullptr);
        made = std::make_shared<const Bank>(std::move(decoded));
    } else {
        const std::uint64_t count = view.size() < 4 ? 0 : zvk_formats::util::le32(view.data());
        // The offsets follow a 4-byte count, so 3 sounds need 4 + 4 * 3 = 16 bytes. The 64-bit sum
        // cannot overflow for a 32-bit count, and the test must come before the reserve and the
        // reads below. A record under 4 bytes counts as an empty bank.
        if (count > 0 && 4 + 4 * count > view.size()) return fail(Error::not_found(label + ": offsets"));
        StreamBank stream;
        stream.offsets.reserve(count);  // the bytes hold them
        for (std::uint64_t k = 0; k < count; ++k) stream.offsets.push_back(zvk_formats::util::le32(view.data() + 4 + 4 * k));
        stream.bytes = std::move(*bytes);
        made = std::make_shared<const Bank>(std::move(stream));
    }
    caches_->about_to_insert("banks");
    return caches_->banks.insert(id, std::move(made));
}

// Sounds are numbered from 1. Three outcomes differ: a sound, an empty slot as success without a
// value, and an error for a number outside the bank.
Result<std::optional<Sound>> Library::bank_sound(const Vfs& vfs, std::string_view bank_name,
                                                 std::uint32_t number) const {
    const std::uint32_t id = sm::bank_file_hash(bank_name);
    auto loaded = bank(vfs, id);
    if (!loaded) return fail(std::move(loaded.error()));
    const std::string label = fmt::format("sound {} of bank {}", number, bank_name);

    if (const auto* decoded = std::get_if<DecodedBank>(loaded->get())) {
        if (number < 1 || number > decoded->sounds.size()) return fail(Error::not_found(label));
        const Sound& slot = decoded->sounds[number - 1];
        if (!slot) return std::optional<Sound>{};
        return std::optional<Sound>{slot};
    }
    const auto& stream = std::get<StreamBank>(**loaded);
    // Bank 0x10 with sound 3 gives 0x0000001000000003. Only decoded sounds are inserted, so a hit
    // needs no range check.
    const std::uint64_t key = std::uint64_t{id} << 32 | number;
    if (auto cached = caches_->sounds.find(key)) return std::optional<Sound>{cached};
    if (number < 1 || number > stream.offsets.size()) return fail(Error::not_found(label));
    const std::uint64_t o = stream.offsets[number - 1];
    const auto view = stream.bytes.view();
    if (o > view.size()) return fail(Error::not_found(label));
    auto pcm = zvk_formats::ovra_audio::decode_schl(view.subspan(o));
    if (!pcm) return fail(Error::from_format(label, std::move(pcm.error())));
    Sound made = share(std::move(*pcm));
    caches_->about_to_insert("sounds");
    return std::optional<Sound>{caches_->sounds.insert(key, std::move(made))};
}

Result<std::shared_ptr<const sm::SoundMap>> Library::category(const Vfs& vfs, std::string_view path) const {
    // The folded path is the key, so different spellings of one file share an entry, while errors
    // quote the path as given.
    const std::string key = zvk_assets::vfs::normalize(path);
    if (auto cached = caches_->maps.find(key)) return cached;
    auto bytes = vfs.read(path);
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    auto map = sm::SoundMap::parse(bytes->view());
    if (!map) return fail(Error::from_format(std::string(path), std::move(map.error())));
    auto made = std::make_shared<const sm::SoundMap>(std::move(*map));
    caches_->about_to_insert("maps");
    return caches_->maps.insert(key, std::move(made));
}

Result<std::optional<Sound>> Library::event(const Vfs& vfs, std::string_view path, std::uint32_t id, float r) const {
    auto map = category(vfs, path);
    if (!map) return fail(std::move(map.error()));
    const sm::Event* event = nullptr;
    for (const sm::Event* e : (*map)->events())
        if (e->number == id) {
            event = e;
            break;
        }
    if (!event) return fail(Error::not_found(fmt::format("event {} in {}", id, path)));
    // The first variant that has choices is used and later ones are ignored. With none, the event
    // exists but plays nothing, which is not an error.
    const auto variant = std::find_if(event->variants.begin(), event->variants.end(),
                                      [](const sm::Variant& v) { return !v.choices.empty(); });
    if (variant == event->variants.end()) return std::optional<Sound>{};
    // A NaN parameter stays NaN through the clamp and saturates to 0.
    const auto t = zvk_core::saturating_cast<std::uint32_t>(std::clamp(r, 0.0f, 1.0f) * 65535.0f);
    // Takes the first choice whose bound is above t. With bounds 32768 and 65535, r = 0.25 gives
    // about 16383 and so the first choice; r = 1 gives 65535, which neither bound exceeds, so the
    // last choice is taken.
    const auto choice = std::find_if(variant->choices.begin(), variant->choices.end(),
                                     [&](const sm::Choice& c) { return c.bound > t; });
    const sm::Choice& picked = choice == variant->choices.end() ? variant->choices.back() : *choice;
    // The map numbers its banks from 1, so bank 1 is banks[0].
    return bank_sound(vfs, (*map)->banks[picked.bank - 1].name, picked.sound);
}

Result<std::shared_ptr<const za::Fat>> Library::speech_fat(const Vfs& vfs, std::string_view language) const {
    // The key is the language exactly as spelled, so "En" and "en" would each get a table of their
    // own.
    const std::string key(language);
    if (auto cached = caches_->speech_tables.find(key)) return cached;
    const std::string path = fmt::format("Audio/{}/fat/dat.fat", language);
    auto bytes = vfs.read(path);
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    auto fat = za::Fat::parse(bytes->view());
    if (!fat) return fail(Error::from_format(path, std::move(fat.error())));
    auto made = std::make_shared<const za::Fat>(std::move(*fat));
    caches_->about_to_insert("speech_tables");
    return caches_->speech_tables.insert(key, std::move(made));
}

Result<za::FatFile> Library::speech_record(const Vfs& vfs, std::string_view language, std::string_view name) const {
    auto fat = speech_fat(vfs, language);
    if (!fat) return fail(std::move(fat.error()));
    const auto record = (*fat)->lookup(name);
    if (!record) return fail(Error::not_found(fmt::format("{} in Audio/{}/fat/dat.fat", name, language)));
    return *record;
}

// The file ends in HrIn, s bytes of data, HrSz and then s itself in four bytes, high byte first: s
// + 12 bytes in all. For length 1000 and s = 88, HrIn is at 900, its data at 904 and HrSz at 992.
Result<SpeechFile> Library::speech_file(const Vfs& vfs, std::string_view language, std::string_view name) const {
    auto record = speech_record(vfs, language, name);
    if (!record) return fail(std::move(record.error()));
    const std::string data = fmt::format("Audio/{}/dat.dat", language);
    std::string label = fmt::format("{}: {}", data, name);
    auto bytes = vfs.read_range(data, record->offset, record->size);
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    const auto view = bytes->view();
    const std::uint64_t length = view.size();
    const auto trailer = [&] { return Error::not_found(label + ": HrIn/HrSz trailer"); };
    // Lengths are tested before each subtraction, because these unsigned values would otherwise
    // wrap to huge offsets.
    if (length < 12 || !tag_at(view, length - 8, "HrSz")) return fail(trailer());
    const std::uint64_t s = std::uint64_t{view[length - 4]} << 24 | std::uint64_t{view[length - 3]} << 16 |
                            std::uint64_t{view[length - 2]} << 8 | view[length - 1];
    if (s + 12 > length || !tag_at(view, length - s - 12, "HrIn")) return fail(trailer());
    return SpeechFile{std::move(*bytes), static_cast<std::size_t>(length - s - 12), std::move(label)};
}

Result<std::vector<Sound>> Library::speech(const Vfs& vfs, std::string_view language, std::string_view name) const {
    auto file = speech_file(vfs, language, name);
    if (!file) return fail(std::move(file.error()));
    const auto view = file->bytes.view();
    // The run is given the HrIn position as its end, so the trailer is not taken for audio. One
    // stream that fails to decode fails the whole call, and the sounds already made are dropped.
    auto streams = za::stream_run(view, 0, file->hrin, 256);
    if (!streams) return fail(Error::from_format(file->label, std::move(streams.error())));
    std::vector<Sound> out;
    for (const za::Stream& s : *streams) {
        auto pcm = zvk_formats::ovra_audio::decode_schl(view.subspan(std::min(s.offset, view.size())));
        if (!pcm) return fail(Error::from_format(file->label, std::move(pcm.error())));
        out.push_back(share(std::move(*pcm)));
    }
    return out;
}

Result<Sound> Library::speech_clip(const Vfs& vfs, std::string_view language, std::string_view name,
                                   std::uint16_t b0, std::uint16_t b1) const {
    auto record = speech_record(vfs, language, name);
    if (!record) return fail(std::move(record.error()));
    // b0 and b1 count blocks of 256 bytes, b1 exclusive, and the end is cut to the record. For
    // size 1000, b0 = 2 and b1 = 5, the range runs from 512 to min(1000, 1280) = 1000, which is
    // 488 bytes.
    const std::uint64_t s = std::uint64_t{b0} * 256;
    const std::uint64_t e = std::min<std::uint64_t>(record->size, std::uint64_t{b1} * 256);
    const std::string label = fmt::format("Audio/{}/dat.dat: {} at {:#x}", language, name, s);
    // Covers b1 <= b0 as well as a start at or past the record's end, and keeps e - s from
    // wrapping.
    if (e <= s) return fail(Error::not_found(label));
    auto bytes = vfs.read_range(fmt::format("Audio/{}/dat.dat", language), record->offset + s,
                                static_cast<std::size_t>(e - s));
    if (!bytes) return fail(Error::from_vfs(std::move(bytes.error())));
    return stream_at(bytes->view(), 0, label);
}

Result<std::vector<std::uint8_t>> Library::speech_sentences(const Vfs& vfs, std::string_view language,
                                                            std::string_view name) const {
    auto file = speech_file(vfs, language, name);
    if (!file) return fail(std::move(file.error()));
    const auto view = file->bytes.view();
    // Skips the HrIn tag and drops the last 8 bytes, HrSz and the size, which leaves the s bytes
    // between. speech_file has already checked that both tags fit.
    return std::vector<std::uint8_t>(view.begin() + static_cast<std::ptrdiff_t>(file->hrin + 4), view.end() - 8);
}

Result<Sound> stream_at(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::string_view label) {
    if (offset > bytes.size())
        return fail(Error::from_format(std::string(label), zvk_formats::util::Error::truncated(offset, 4)));
    // The walk serves only as a check here: a stream it cannot follow is refused before decoding,
    // and its result is not used further.
    auto walked = za::walk_stream(bytes, offset, false, bytes.size());
    if (!walked) return fail(Error::from_format(std::string(label), std::move(walked.error())));
    auto pcm = zvk_formats::ovra_audio::decode_schl(bytes.subspan(offset));
    if (!pcm) return fail(Error::from_format(std::string(label), std::move(pcm.error())));
    return share(std::move(*pcm));
}

}  // namespace zvk_audio::library
