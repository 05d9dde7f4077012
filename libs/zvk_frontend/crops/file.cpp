/*
 * Stores a map of crops as RON text in one file of a folder. Writing goes from the map through
 * crop_value to the printed text, and reading goes back through from_ron and read_crop. An empty
 * map is stored as no file, and read gives an empty map for a missing file, so the two agree. One
 * bad entry rejects the whole text; no partial map is returned.
 */
#include "zvk_frontend/crops/file.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/text.hpp"

namespace zvk_frontend::crops {

namespace {

// A file larger than this is no crops file a person drew.
constexpr std::uint64_t kMaxFileBytes = 64ull << 20;

// The outside field is written only when true, as false is already the default in Crop.
// Coordinates are stored as f32, the type Point holds.
ron::Value crop_value(const Crop& crop) {
    std::vector<ron::Value> points;
    points.reserve(crop.points.size());
    for (const Point& p : crop.points)
        points.push_back(ron::Value::tuple({ron::Value::of_f32(p.x), ron::Value::of_f32(p.y)}));
    std::vector<ron::Field> fields;
    fields.emplace_back("texture", ron::Value::of_string(crop.texture));
    fields.emplace_back("points", ron::Value::list(std::move(points)));
    if (crop.outside) fields.emplace_back("outside", ron::Value::of_bool(true));
    return ron::Value::record({}, std::move(fields));
}

ron::Result<Crop> read_crop(const ron::Value& v) {
    auto rec = ron::Record::open(v, "Crop");
    if (!rec) return tl::unexpected(rec.error());
    Crop crop;
    // These two are read before the points, so a mistake in either is reported ahead of a bad
    // point.
    if (auto ok = ron::first_error({rec->get("texture", crop.texture), rec->get("outside", crop.outside)}); !ok)
        return tl::unexpected(ok.error());
    auto points = rec->find("points");
    if (!points) return tl::unexpected(points.error());
    // A crop without points is accepted and stays empty; Crop::cut leaves a picture alone when it
    // has fewer than three.
    if (*points == nullptr) return crop;
    auto items = ron::as_list(**points, "a list of points");
    if (!items) return tl::unexpected(items.error());
    crop.points.reserve((*items)->size());
    for (const ron::Value& item : **items) {
        auto pair = ron::as_tuple(item, 2, "a point (x, y)");
        if (!pair) return tl::unexpected(pair.error());
        auto x = ron::as_f32((**pair)[0]);
        if (!x) return tl::unexpected(x.error());
        auto y = ron::as_f32((**pair)[1]);
        if (!y) return tl::unexpected(y.error());
        crop.points.push_back(Point{*x, *y});
    }
    return crop;
}

// On POSIX systems the value of a filesystem error code is an errno number, which is what the
// conversion takes.
zvk_core::IoError io_error(const std::error_code& ec) { return zvk_core::io_error_from_errno(ec.value()); }

}  // namespace

std::string to_ron(const CropMap& map) {
    std::vector<ron::MapEntry> entries;
    entries.reserve(map.size());
    for (const auto& [name, crop] : map) entries.push_back(ron::MapEntry{ron::Value::of_string(name), crop_value(crop)});
    // Strings, f32 pairs and a flag at three levels: nothing the writer refuses.
    auto text = ron::write_pretty(ron::Value::map(std::move(entries)));
    return text ? *text + "\n" : std::string("{}\n");
}

tl::expected<CropMap, std::string> from_ron(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return tl::unexpected(doc.error().text());
    auto entries = ron::as_map(doc->value, "a map of crops");
    if (!entries) return tl::unexpected(entries.error().text());
    CropMap map;
    for (const ron::MapEntry& entry : **entries) {
        auto name = ron::as_string(entry.key);
        if (!name) return tl::unexpected(name.error().text());
        auto crop = read_crop(entry.value);
        if (!crop) return tl::unexpected(crop.error().text());
        // Should a name occur twice among the entries, the later crop replaces the earlier.
        map.insert_or_assign(std::move(*name), std::move(*crop));
    }
    return map;
}

CropMap read(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kFileName;
    auto bytes = zvk_core::read_regular_file(path, kMaxFileBytes);
    // No message here: having no crops file is an ordinary state. Text that fails to parse is
    // reported below, but the caller gets an empty map either way.
    if (!bytes) return {};
    // Text that isn't UTF-8 is a file that can't be read as text.
    std::string text = zvk_core::utf8_lossy(*bytes);
    if (text.size() != bytes->size() || !std::equal(text.begin(), text.end(), bytes->begin())) return {};
    auto map = from_ron(text);
    if (!map) {
        std::fprintf(stderr, "%s\n", fmt::format("{}: {}; no crops", path.string(), map.error()).c_str());
        return {};
    }
    // The map lives inside the expected object, so a plain return would copy it; the move hands
    // its contents over.
    return std::move(*map);
}

tl::expected<std::filesystem::path, zvk_core::IoError> write(const std::filesystem::path& folder, const CropMap& map) {
    const std::filesystem::path path = folder / kFileName;
    std::error_code ec;
    if (map.empty()) {
        // symlink_status looks at the entry itself. A link whose target is gone still counts as
        // present, and the link is what gets removed.
        if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found || ec)
            return path;
        // remove also returns false when the file has vanished in the meantime, with no error set,
        // and that counts as done.
        if (!std::filesystem::remove(path, ec) && ec) return tl::unexpected(io_error(ec));
        return path;
    }
    // For a folder that already exists this returns false without an error, so ec is what gets
    // checked. It comes after the empty case, so storing no crops doesn't create a folder.
    std::filesystem::create_directories(folder, ec);
    if (ec) return tl::unexpected(io_error(ec));
    const std::string text = to_ron(map);
    if (auto ok = zvk_core::write_atomic(path, zvk_core::with_extension(path, ".ron.part"), zvk_core::as_bytes(text)); !ok)
        return tl::unexpected(ok.error());
    return path;
}

}  // namespace zvk_frontend::crops
