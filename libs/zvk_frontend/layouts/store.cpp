/*
 * Reads folders of `.ron` layout files into memory, merges them into one layout per layer hash,
 * and saves back only what a layout adds to the folders below. A read goes folder by folder: files
 * whose modification time moved are parsed, and when anything changed merge_all rebuilds `layers`
 * from the lower folders upwards, with the save target on top. A save runs the other way: it takes
 * away what lower_layer already gives, writes the rest into the save target and merges again.
 * Crops take a path of their own, with their own time stamps, and never enter `layers`.
 */
#include "zvk_frontend/layouts/store.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_frontend::layouts {
namespace {

namespace fs = std::filesystem;
using FileTime = std::optional<fs::file_time_type>;

// Layout files are small texts; a larger file is no layout.
constexpr std::uint64_t kMaxLayoutBytes = 16u << 20;

std::optional<fs::path> screen_pack_env() {
    const char* value = std::getenv(ZVK_SCREEN_PACK);
    if (!value) return std::nullopt;
    return fs::path(value);
}

// A trailing slash ends a path with an empty part; leaving it out makes `top/screens/` and
// `top/screens` equal in same_dir. The comparison goes by the written parts alone, so links and
// `..` are not resolved.
std::vector<fs::path> parts_of(const fs::path& p) {
    std::vector<fs::path> out;
    for (const fs::path& part : p)
        if (!part.empty()) out.push_back(part);
    return out;
}

bool same_dir(const fs::path& a, const fs::path& b) { return parts_of(a) == parts_of(b); }

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A time that can't be had is nullopt, not an error. Two nullopts compare equal, so a crops file
// that stays absent counts as unchanged.
FileTime modified(const fs::path& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

// A pack picture that would be read from outside its pack is dropped where
// the file is read: the object keeps its own picture, the addition goes.
void drop_outside_pictures(const fs::path& file, LayerLayout& layout) {
    const auto outside = [&](const std::string& reference) {
        if (!is_pack_image(reference) || !leaves_images(reference)) return false;
        fmt::print(stderr, "{}: {}: a pack picture outside the pack's images folder; it is not drawn\n",
                   file.string(), reference);
        return true;
    };
    for (ObjectLayout& o : layout.objects)
        if (o.image && outside(*o.image)) o.image.reset();
    std::erase_if(layout.adds, [&](const AddLayout& a) { return outside(a.image); });
}

// Reads one folder; true when its layouts changed.
bool read_folder(Folder& folder) {
    bool changed = false;
    std::vector<std::string> seen;
    std::error_code ec;
    // A folder that doesn't exist sets `ec`: the loop is skipped without a message, `seen` stays
    // empty, and the files known from it are dropped at the end. A save target before its first
    // save may be in that state.
    fs::directory_iterator it(folder.dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // Kept apart from `ec`, which ends the listing: an entry whose kind can't be told must not
        // stop the others from being read.
        std::error_code kind_ec;
        if (entry.is_directory(kind_ec)) continue;
        const std::string name = entry.path().filename().string();
        const std::span<const std::uint8_t> name_bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
        if (zvk_core::utf8_lossy(name_bytes) != name) continue;
        if (lower_ascii(entry.path().extension().string()) != ".ron") continue;
        if (lower_ascii(name) == "crops.ron") continue;
        // Noted before the file is parsed: a file that is there but fails to read or parse keeps
        // its last good layout, since the removal below goes by `seen`.
        seen.push_back(name);
        // Taken before the bytes are read, so an edit made in between leaves an older time stored
        // and is picked up by the next read.
        const FileTime time = modified(entry.path());
        const auto known = folder.files.find(name);
        if (known != folder.files.end() && known->second.first == time) continue;
        auto bytes = zvk_core::read_regular_file(entry.path(), kMaxLayoutBytes);
        // A failure stores no time, so the file is tried, and reported, again at the next read.
        if (!bytes) {
            fmt::print(stderr, "{}: {}\n", entry.path().string(), bytes.error().text());
            continue;
        }
        auto layout = LayerLayout::from_ron(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!layout) {
            fmt::print(stderr, "{}: {}\n", entry.path().string(), layout.error());
            continue;
        }
        drop_outside_pictures(entry.path(), *layout);
        if (known != folder.files.end()) fmt::print(stderr, "screens: read {} again\n", entry.path().string());
        folder.files[name] = {time, std::move(*layout)};
        changed = true;
    }
    const std::size_t before = folder.files.size();
    std::erase_if(folder.files, [&](const auto& kv) { return std::find(seen.begin(), seen.end(), kv.first) == seen.end(); });
    return changed || folder.files.size() != before;
}

// The folder's file that holds layer `key`; of several, the first by name,
// so that the choice doesn't follow the listing order.
const std::string* file_of(const Folder& folder, std::uint32_t key) {
    const std::string* best = nullptr;
    for (const auto& [name, entry] : folder.files)
        if (entry.second.hash == key && (!best || name < *best)) best = &name;
    return best;
}

const LayerLayout* layout_of(const Folder& folder, std::uint32_t key) {
    const std::string* name = file_of(folder, key);
    return name ? &folder.files.at(*name).second : nullptr;
}

bool absolute(const std::string& reference) { return fs::path(reference).is_absolute(); }

}  // namespace

std::optional<fs::path> default_pack() {
    if (auto env = screen_pack_env()) return env;
    return default_pack(zvk_packs::current());
}

std::optional<fs::path> default_pack(const zvk_packs::Stack& stack) {
    if (auto env = screen_pack_env()) return env;
    if (auto screens = stack.screens()) return screens;
    if (!stack.packs.empty()) return stack.packs.front().dir / "screens";
    return std::nullopt;
}

std::vector<fs::path> lower_packs(const std::optional<fs::path>& save) {
    if (screen_pack_env()) return {};
    return lower_packs(zvk_packs::current(), save);
}

std::vector<fs::path> lower_packs(const zvk_packs::Stack& stack, const std::optional<fs::path>& save) {
    if (screen_pack_env()) return {};
    std::vector<fs::path> out;
    for (fs::path& dir : stack.screens_dirs())
        if (!save || !same_dir(dir, *save)) out.push_back(std::move(dir));
    return out;
}

// The result starts as a copy of `base`, so an addition of the same name is replaced where it
// stands and new ones are appended. Nothing is blended within an object: offset 5 below and scale
// 2 above give scale 2 alone. With one side null the other is copied as it is, without `tidy`.
LayerLayout merge(const LayerLayout* base, const LayerLayout* over) {
    if (!base && !over) return {};
    if (!base) return *over;
    if (!over) return *base;
    LayerLayout out = *base;
    for (const ObjectLayout& o : over->objects) out.object_mut(o.id) = o;
    for (const AddLayout& a : over->adds) {
        auto same = std::find_if(out.adds.begin(), out.adds.end(), [&](const AddLayout& x) { return x.name == a.name; });
        if (same != out.adds.end()) *same = a;
        else out.adds.push_back(a);
    }
    out.tidy();
    return out;
}

Layouts Layouts::create(std::optional<fs::path> save_to) {
    Layouts store;
    if (save_to) store.own = Folder{*save_to, {}};
    store.save_to = std::move(save_to);
    store.read();
    return store;
}

Layouts Layouts::create_default() {
    auto target = default_pack();
    const auto lower = lower_packs(target);
    Layouts store = create(std::move(target));
    store.with_lower(lower);
    return store;
}

Layouts& Layouts::with_lower(const std::vector<fs::path>& dirs) {
    lower.clear();
    for (const fs::path& dir : dirs) lower.push_back(Folder{dir, {}});
    read();
    return *this;
}

bool Layouts::read() {
    last_read = std::chrono::steady_clock::now();
    bool changed = false;
    // read_folder stands on the left of `||` so that it runs for each folder; the other way round,
    // the first change would leave the later folders unread.
    for (Folder& folder : lower) changed = read_folder(folder) || changed;
    if (own) changed = read_folder(*own) || changed;
    const bool crops_changed = read_crops();
    if (changed) merge_all();
    return changed || crops_changed;
}

bool Layouts::read_crops() {
    std::vector<fs::path> dirs;
    for (const Folder& folder : lower) dirs.push_back(folder.dir);
    if (save_to) dirs.push_back(*save_to);
    std::vector<FileTime> stamps;
    stamps.reserve(dirs.size());
    for (const fs::path& dir : dirs) stamps.push_back(modified(dir / crops::kFileName));
    // The lists also differ when a folder was added or removed, even one without a crops file. For
    // a new store with no folders both are empty, and nothing is read.
    if (stamps == crop_stamps) return false;
    crop_stamps = std::move(stamps);
    crops.clear();
    // From the bottom folder to the save target, so that insert_or_assign lets the later one win.
    // All folders are read again, as the map doesn't say which folder a crop came from.
    for (const fs::path& dir : dirs)
        for (auto& [name, crop] : crops::read(dir)) crops.insert_or_assign(name, std::move(crop));
    return true;
}

tl::expected<fs::path, StoreError> Layouts::save_crops(const crops::CropMap& map) {
    if (!save_to) return tl::unexpected(StoreError{kNoSaveTarget});
    // Read afresh from the lower folders, as `crops` also holds the save target's own crops and
    // comparing with it would drop them from the file.
    crops::CropMap below;
    for (const Folder& folder : lower)
        for (auto& [name, crop] : crops::read(folder.dir)) below.insert_or_assign(name, std::move(crop));
    crops::CropMap kept;
    for (const auto& [name, crop] : map) {
        const auto same = below.find(name);
        if (same == below.end() || !(same->second == crop)) kept.emplace(name, crop);
    }
    auto written = crops::write(*save_to, kept);
    if (!written) return tl::unexpected(StoreError{fmt::format("{}: {}", save_to->string(), written.error().text())});
    // With no stamps the comparison in read_crops must fail, as `save_to` gives at least one, so
    // the new file is read even if its time looks unchanged.
    crop_stamps.clear();
    read_crops();
    return *save_to / crops::kFileName;
}

bool Layouts::refresh() {
    if (last_read && std::chrono::steady_clock::now() - *last_read < std::chrono::milliseconds(500)) return false;
    return read();
}

std::optional<LayerLayout> Layouts::lower_layer(std::uint32_t key) const {
    std::optional<LayerLayout> result;
    for (const Folder& folder : lower) {
        const LayerLayout* found = layout_of(folder, key);
        if (!found) continue;
        LayerLayout copy = *found;
        // The full path keeps a picture tied to its pack once layouts are merged. `save` tells
        // another pack's pictures by their absolute paths, so `folder.dir` has to be absolute.
        const fs::path images = folder.dir / "images";
        for (ObjectLayout& o : copy.objects)
            if (o.image && is_pack_image(*o.image)) o.image = (images / *o.image).string();
        for (AddLayout& a : copy.adds)
            if (is_pack_image(a.image)) a.image = (images / a.image).string();
        result = merge(result ? &*result : nullptr, &copy);
    }
    return result;
}

void Layouts::merge_all() {
    std::vector<std::uint32_t> keys;
    for (const Folder& folder : lower)
        for (const auto& kv : folder.files) keys.push_back(kv.second.second.hash);
    if (own)
        for (const auto& kv : own->files) keys.push_back(kv.second.second.hash);
    // A layer held by several folders gives its key several times; `unique` only removes
    // neighbours, so the sort comes first, and it also sets the key order of `layers`.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<LayerLayout> merged;
    merged.reserve(keys.size());
    for (std::uint32_t key : keys) {
        const auto base = lower_layer(key);
        merged.push_back(merge(base ? &*base : nullptr, own ? layout_of(*own, key) : nullptr));
    }
    // Replaces the whole vector: pointers and references to earlier elements of `layers` end here.
    layers = std::move(merged);
}

tl::expected<std::optional<fs::path>, StoreError> Layouts::save(const LayerLayout& layout) {
    // Holds resolved picture paths, as the merged layouts do, so an untouched lower object
    // compares equal in the steps below.
    const LayerLayout lower_copy = lower_layer(layout.hash).value_or(LayerLayout{});
    if (!save_to || !own) return tl::unexpected(StoreError{kNoSaveTarget});
    LayerLayout copy = layout;
    copy.tidy();
    std::erase_if(copy.objects, [&](const ObjectLayout& o) {
        const ObjectLayout* below = lower_copy.object(o.id);
        return below && *below == o;
    });
    std::erase_if(copy.adds, [&](const AddLayout& a) {
        return std::find(lower_copy.adds.begin(), lower_copy.adds.end(), a) != lower_copy.adds.end();
    });
    // What points at another pack's pictures is that pack's, never ours: a
    // changed addition of a lower pack's picture takes its object layouts
    // along. One left as that pack has it is gone by now, so the author's
    // own changes to it (a hide, a move) are kept.
    std::vector<std::uint32_t> foreign;
    // Collected while the foreign additions are still in `copy`; the object layouts that refer to
    // them by id go next, then the additions themselves.
    for (const AddLayout& a : copy.adds)
        if (absolute(a.image)) foreign.push_back(a.id());
    std::erase_if(copy.objects, [&](const ObjectLayout& o) {
        return (o.image && absolute(*o.image)) || std::find(foreign.begin(), foreign.end(), o.id) != foreign.end();
    });
    std::erase_if(copy.adds, [&](const AddLayout& a) { return absolute(a.image); });

    // Layer names that differ only in unsafe characters share a stem; each
    // layer keeps to the file that holds its hash.
    const std::string* existing = file_of(*own, copy.hash);
    const fs::path& dir = *save_to;
    if (copy.objects.empty() && copy.adds.empty()) {
        if (!existing) return std::optional<fs::path>();
        // Copied, because `existing` points at the map key that the erase destroys.
        const std::string name = *existing;
        own->files.erase(name);
        const fs::path path = dir / name;
        std::error_code ec;
        const bool removed = fs::remove(path, ec);
        if (ec) return tl::unexpected(StoreError{fmt::format("{}: {}", path.string(), ec.message())});
        merge_all();
        return removed ? std::optional<fs::path>(path) : std::nullopt;
    }
    std::string name;
    if (existing) {
        name = *existing;
    } else {
        // A name is taken when a layout of another layer (or any file) lies
        // there, or when reading would skip it as the crops file. Every
        // fallback is checked too: it may be another layer's own name.
        const auto taken = [&](const std::string& n) {
            std::error_code exists_ec;
            return lower_ascii(n) == crops::kFileName || own->files.contains(n) || fs::exists(dir / n, exists_ec) ||
                   exists_ec;
        };
        name = file_name(copy.layer);
        // Cuts off `.ron` and adds the hash as eight hex digits: `title_v2.ron` gives `title_v2_`
        // and the digits, and the tries after that end in `_2.ron`, `_3.ron` and so on.
        const std::string stem = fmt::format("{}_{:08x}", name.substr(0, name.size() - 4), copy.hash);
        if (taken(name)) name = stem + ".ron";
        // Every own file takes one name, so these tries find a free one
        // unless other files stand in the way, which ends the save.
        for (std::size_t n = 2; taken(name) && n < own->files.size() + 4; ++n) name = fmt::format("{}_{}.ron", stem, n);
        if (taken(name))
            return tl::unexpected(StoreError{fmt::format("{}: no free layout file name for {}", dir.string(), copy.layer)});
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return tl::unexpected(StoreError{fmt::format("{}: {}", dir.string(), ec.message())});
    const fs::path path = dir / name;
    const std::string text = copy.to_ron();
    // The part file ends in `.part`, so read_folder passes over it should it be left lying there.
    const auto written = zvk_core::write_atomic(
        path, zvk_core::with_extension(path, ".ron.part"),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return tl::unexpected(StoreError{fmt::format("{}: {}", path.string(), written.error().text())});
    // Stored with the time of the file just written, so the next read neither parses it nor
    // reports it as changed. This comes only after the write has worked: a failed save leaves the
    // known layout as it was.
    own->files[name] = {modified(path), std::move(copy)};
    merge_all();
    return std::optional<fs::path>(path);
}

fs::path Layouts::images_dir() const { return save_to ? *save_to / "images" : fs::path(); }

}  // namespace zvk_frontend::layouts
