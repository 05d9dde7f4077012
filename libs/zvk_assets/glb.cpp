/*
 * Splits a binary glTF file into its JSON and binary chunk, then turns accessors into flat arrays
 * of doubles and embedded pictures into textures with mip levels. parse_glb comes first and fills
 * a Glb; the later steps walk its JSON through at() and unsigned_of(), which give null or none
 * instead of throwing. accessor() has locate() check a whole byte range before it reads from it,
 * and embedded_texture() chains embedded_image() and mip_chain(). Container and accessor failures
 * return an error that carries the path, while a material without a usable picture gives none.
 */
#include "zvk_assets/glb.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_assets::glb {
namespace {

// Keeps a hostile count from reserving gigabytes before a byte is read.
constexpr std::uint64_t kMaxValues = 16'777'216;

// Lowest byte first, at any alignment; the caller makes sure that at + 3 is inside b. The bytes
// 20, 1, 0, 0 give 276.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

struct Component {
    std::uint64_t size = 0;
    double scale = 0;  // divisor when normalised, 0 for none
};

// Codes outside this table give none, and so does the 0 used for a missing componentType, which
// makes accessor() fail.
std::optional<Component> component_of(std::uint64_t type) {
    switch (type) {
        case 5120: return Component{1, 127};
        case 5121: return Component{1, 255};
        case 5122: return Component{2, 32767};
        case 5123: return Component{2, 65535};
        case 5125: return Component{4, 0};
        case 5126: return Component{4, 0};
        default: return std::nullopt;
    }
}

// Widens one component to double, which holds each of these types exactly. The type must have
// passed component_of() already, since another code would fall into the default case and read four
// bytes. memcpy is used because p need not be aligned.
double read_component(const std::uint8_t* p, std::uint64_t type, bool normalized) {
    double c = 0;
    double scale = 0;
    switch (type) {
        case 5120: c = static_cast<std::int8_t>(p[0]); scale = 127; break;
        case 5121: c = p[0]; scale = 255; break;
        case 5122: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            c = v;
            scale = 32767;
            break;
        }
        case 5123: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            c = v;
            scale = 65535;
            break;
        }
        case 5125: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            c = v;
            break;
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            // The format forbids NaN and infinities; none may reach the GPU.
            c = std::isfinite(v) ? v : 0.0;
            break;
        }
    }
    // The 32-bit types leave scale at 0, so the normalized flag does not touch them. A normalised
    // unsigned byte of 51 gives 51 / 255 = 0.2.
    return normalized && scale != 0 ? c / scale : c;
}

// start + (count - 1) * stride + element, or none on overflow.
std::optional<std::uint64_t> range_end(std::uint64_t start, std::uint64_t count, std::uint64_t stride,
                                       std::uint64_t element) {
    std::uint64_t span = 0;
    std::uint64_t end = 0;
    // count must be at least 1, or count - 1 wraps. The last element adds only its own size, not a
    // full stride: start 12, count 3, stride 16 and element 12 end at 12 + 32 + 12 = 56.
    if (__builtin_mul_overflow(count - 1, stride, &span)) return std::nullopt;
    if (__builtin_add_overflow(start, span, &end)) return std::nullopt;
    if (__builtin_add_overflow(end, element, &end)) return std::nullopt;
    return end;
}

struct Source {
    std::uint64_t start = 0;
    std::uint64_t stride = 0;
};

// Where a view's elements begin and how far apart they lie, after checking
// that `count` of them fit the binary chunk and the view.
vfs::Result<Source> locate(const Glb& glb, const Json& view_index, const Json& offset, std::uint64_t count,
                           std::uint64_t element) {
    const auto view_at = unsigned_of(view_index);
    const Json& views = at(glb.json, "bufferViews");
    if (!view_at || !views.is_array() || *view_at >= views.size()) {
        return zvk_core::fail(bad(glb.path, "accessor reads past its buffer view"));
    }
    const Json& view = views[*view_at];
    const std::uint64_t view_offset = unsigned_of(at(view, "byteOffset")).value_or(0);
    const std::uint64_t own_offset = unsigned_of(offset).value_or(0);
    Source s;
    s.stride = unsigned_of(at(view, "byteStride")).value_or(element);
    if (__builtin_add_overflow(view_offset, own_offset, &s.start)) {
        return zvk_core::fail(bad(glb.path, "accessor reads past the binary chunk"));
    }
    // Two limits apply: the range must end within bin and, counted from the view's start, within
    // its byteLength if it has one. In a view of 24 bytes, an offset of 12 leaves room for one
    // 12-byte element; a second would end at 36.
    const auto end = range_end(s.start, count, s.stride, element);
    if (!end || *end > glb.bin.size()) return zvk_core::fail(bad(glb.path, "accessor reads past the binary chunk"));
    if (const auto length = unsigned_of(at(view, "byteLength"))) {
        const auto own_end = range_end(own_offset, count, s.stride, element);
        if (!own_end || *own_end > *length) return zvk_core::fail(bad(glb.path, "accessor reads past its buffer view"));
    }
    return s;
}

}  // namespace

// The static null lives as long as the program, so one call's result can be passed straight to the
// next, and a long path through absent keys ends in null.
const Json& at(const Json& value, std::string_view key) {
    static const Json null;
    if (!value.is_object()) return null;
    const auto it = value.find(key);
    return it == value.end() ? null : *it;
}

const Json& at(const Json& value, std::size_t index) {
    static const Json null;
    if (!value.is_array() || index >= value.size()) return null;
    return value[index];
}

// The parser stores non-negative integers as unsigned; the second branch covers those held as
// signed. Negative numbers, strings and null give none, which callers replace by a default or
// treat as missing.
std::optional<std::uint64_t> unsigned_of(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

vfs::Error bad(std::string_view path, std::string message) {
    return vfs::Error::from_format(std::filesystem::path(std::string(path)),
                                   zvk_formats::util::Error::msg(std::move(message)));
}

vfs::Result<Glb> parse_glb(std::string_view path, std::span<const std::uint8_t> bytes) {
    // 20 bytes are the 12-byte file header and one 8-byte chunk header. The size is tested first
    // so that memcmp has four bytes to read.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        return zvk_core::fail(bad(path, "not a GLB file"));
    }
    Glb glb;
    glb.path = std::string(path);
    bool have_json = false;
    std::uint64_t at_header = 12;
    // Each pass moves at least 8 bytes on, so the walk ends.
    while (at_header + 8 <= bytes.size()) {
        // A 32-bit length widened to 64 bits cannot overflow the sum below. A chunk of 20 bytes
        // with its header at 12 has its data at 20 and puts the next header at 40. Fewer than 8
        // bytes left at the end are ignored.
        const std::uint64_t length = le32(bytes, at_header);
        const std::uint64_t data = at_header + 8;
        if (data + length > bytes.size()) return zvk_core::fail(bad(path, "chunk past end of file"));
        const auto chunk = bytes.subspan(data, length);
        // Chunks of other types are stepped over, and a later chunk of a known type replaces an
        // earlier one.
        const auto* type = bytes.data() + at_header + 4;
        if (std::memcmp(type, "JSON", 4) == 0) {
            try {
                // The reader takes a zero byte for the end of its input and
                // would accept zero padding; JSON allows no raw control
                // character anywhere, so it gets one it complains about.
                if (std::find(chunk.begin(), chunk.end(), 0) != chunk.end()) {
                    std::vector<std::uint8_t> text(chunk.begin(), chunk.end());
                    std::replace(text.begin(), text.end(), std::uint8_t{0}, std::uint8_t{1});
                    glb.json = Json::parse(text.begin(), text.end());
                } else {
                    glb.json = Json::parse(chunk.begin(), chunk.end());
                }
            } catch (const Json::exception& e) {
                return zvk_core::fail(bad(path, fmt::format("JSON: {}", e.what())));
            }
            have_json = true;
        } else if (std::memcmp(type, "BIN\0", 4) == 0) {
            glb.bin.assign(chunk.begin(), chunk.end());
        }
        at_header = data + length;
    }
    // A file without a binary chunk is accepted: bin stays empty, and accessors that need bytes
    // from it fail later in locate().
    if (!have_json) return zvk_core::fail(bad(path, "no JSON chunk"));
    return glb;
}

// Component c of element k ends up at k * components + c, so the y of the third VEC3 is at 2 * 3 +
// 1 = 7. The base comes from the buffer view or is zero, and sparse entries are then laid over it.
vfs::Result<Values> Glb::accessor(std::size_t index) const {
    const Json& a = at(at(json, "accessors"), index);
    const auto count = unsigned_of(at(a, "count"));
    if (!count) return zvk_core::fail(bad(path, "accessor without count"));
    const Json& type = at(a, "type");
    std::size_t components = 0;
    if (type.is_string()) {
        const auto& t = type.get_ref<const std::string&>();
        components = t == "SCALAR" ? 1 : t == "VEC2" ? 2 : t == "VEC3" ? 3 : t == "VEC4" ? 4 : 0;
    }
    if (components == 0) {
        const std::string shown =
            type.is_string() ? fmt::format("Some({})", zvk_core::debug_str(type.get_ref<const std::string&>())) : "None";
        return zvk_core::fail(bad(path, fmt::format("accessor type {}", shown)));
    }
    const std::uint64_t component_type = unsigned_of(at(a, "componentType")).value_or(0);
    const auto component = component_of(component_type);
    if (!component) return zvk_core::fail(bad(path, fmt::format("component type {}", component_type)));
    const bool normalized = at(a, "normalized").is_boolean() && at(a, "normalized").get<bool>();
    // Dividing the limit keeps a huge count from overflowing a product. For VEC3 the largest count
    // is 16,777,216 / 3 = 5,592,405. The rejected product may need more than 64 bits, so the
    // message computes it in 128.
    if (*count > kMaxValues / components) {
        return zvk_core::fail(bad(path, fmt::format("accessor too large ({} values)",
                                                    static_cast<unsigned __int128>(*count) * components)));
    }
    Values out;
    out.components = components;
    const std::uint64_t element = components * component->size;
    // No buffer view means an array of zeros for sparse values to fill. A count of 0 must not
    // reach locate(), as range_end() needs at least one element; the sparse count is tested below
    // for the same reason.
    if (*count > 0 && unsigned_of(at(a, "bufferView"))) {
        auto source = locate(*this, at(a, "bufferView"), at(a, "byteOffset"), *count, element);
        if (!source) return zvk_core::fail(source.error());
        out.values.resize(*count * components);
        for (std::uint64_t k = 0; k < *count; ++k) {
            const std::uint8_t* p = bin.data() + source->start + k * source->stride;
            for (std::size_t c = 0; c < components; ++c) {
                out.values[k * components + c] = read_component(p + c * component->size, component_type, normalized);
            }
        }
    } else {
        out.values.assign(*count * components, 0.0);
    }

    // Sparse values overwrite the base, element by element.
    const Json& sparse = at(a, "sparse");
    const auto sparse_count = unsigned_of(at(sparse, "count"));
    if (!sparse.is_object() || !sparse_count || *sparse_count == 0) return out;
    if (*sparse_count > *count) return zvk_core::fail(bad(path, "accessor reads past its buffer view"));
    const Json& indices = at(sparse, "indices");
    const std::uint64_t index_type = unsigned_of(at(indices, "componentType")).value_or(0);
    // Only these unsigned types serve as indices, so component_of() below has a value to
    // dereference and no target is negative.
    if (index_type != 5121 && index_type != 5123 && index_type != 5125) {
        return zvk_core::fail(bad(path, fmt::format("component type {}", index_type)));
    }
    const std::uint64_t index_size = component_of(index_type)->size;
    auto index_source = locate(*this, at(indices, "bufferView"), at(indices, "byteOffset"), *sparse_count, index_size);
    if (!index_source) return zvk_core::fail(index_source.error());
    const Json& values = at(sparse, "values");
    auto value_source = locate(*this, at(values, "bufferView"), at(values, "byteOffset"), *sparse_count, element);
    if (!value_source) return zvk_core::fail(value_source.error());
    for (std::uint64_t i = 0; i < *sparse_count; ++i) {
        const double target =
            read_component(bin.data() + index_source->start + i * index_source->stride, index_type, false);
        // Indices have at most 32 bits and are exact in a double. One outside the accessor is
        // passed over without an error, and when an index occurs twice the later value stays.
        if (target >= static_cast<double>(*count)) continue;  // names no element
        const auto k = static_cast<std::uint64_t>(target);
        const std::uint8_t* p = bin.data() + value_source->start + i * value_source->stride;
        for (std::size_t c = 0; c < components; ++c) {
            out.values[k * components + c] = read_component(p + c * component->size, component_type, normalized);
        }
    }
    return out;
}

// Follows material, texture, image and buffer view by index, and gives none as soon as a link is
// absent. An image kept in an outside file has no bufferView and ends there too.
std::optional<Picture> Glb::embedded_image(const Json& material) const {
    const auto texture = unsigned_of(at(at(at(material, "pbrMetallicRoughness"), "baseColorTexture"), "index"));
    if (!texture) return std::nullopt;
    const auto source = unsigned_of(at(at(at(json, "textures"), *texture), "source"));
    if (!source) return std::nullopt;
    const auto view_index = unsigned_of(at(at(at(json, "images"), *source), "bufferView"));
    if (!view_index) return std::nullopt;
    const Json& view = at(at(json, "bufferViews"), *view_index);
    const std::uint64_t offset = unsigned_of(at(view, "byteOffset")).value_or(0);
    const auto length = unsigned_of(at(view, "byteLength"));
    std::uint64_t end = 0;
    // The overflow test has to come before the comparison: a wrapped sum could look small enough
    // and let subspan reach outside bin.
    if (!length || __builtin_add_overflow(offset, *length, &end) || end > bin.size()) return std::nullopt;
    return decode_image(std::span(bin).subspan(offset, *length));
}

std::vector<std::uint8_t> expand_grey(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() * 4);
    for (const std::uint8_t g : bytes) out.insert(out.end(), {g, g, g, 255});
    return out;
}

std::vector<std::uint8_t> expand_grey_alpha(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 2 * 4);
    for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        out.insert(out.end(), {bytes[i], bytes[i], bytes[i], bytes[i + 1]});
    }
    return out;
}

std::vector<std::uint8_t> expand_rgb(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    // Dividing before multiplying counts whole pixels only: 7 bytes hold 2 pixels, so 8 bytes are
    // reserved and the loop leaves the seventh byte out.
    out.reserve(bytes.size() / 3 * 4);
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        out.insert(out.end(), {bytes[i], bytes[i + 1], bytes[i + 2], 255});
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> mip_chain(std::uint32_t width, std::uint32_t height,
                                                 std::vector<std::uint8_t> pixels) {
    std::vector<std::vector<std::uint8_t>> levels;
    std::uint64_t w = width;
    std::uint64_t h = height;
    levels.push_back(std::move(pixels));
    if (levels[0].size() < w * h * 4) return levels;  // not a whole picture: nothing to filter
    while (w > 1 || h > 1) {
        // Each side is halved, rounded down and held at 1, so 5 x 3 goes to 2 x 1 and then to 1 x
        // 1.
        const std::uint64_t nw = std::max<std::uint64_t>(w / 2, 1);
        const std::uint64_t nh = std::max<std::uint64_t>(h / 2, 1);
        // src refers into levels and must not be used after the push_back below, which may move
        // the elements.
        const auto& src = levels.back();
        std::vector<std::uint8_t> next(nw * nh * 4);
        for (std::uint64_t y = 0; y < nh; ++y) {
            // The clamp matters when a side is already 1: both samples then fall on the same row
            // or column, and the filter averages along the other side only.
            const std::uint64_t y0 = std::min(2 * y, h - 1);
            const std::uint64_t y1 = std::min(2 * y + 1, h - 1);
            for (std::uint64_t x = 0; x < nw; ++x) {
                const std::uint64_t x0 = std::min(2 * x, w - 1);
                const std::uint64_t x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    const unsigned sum = src[(y0 * w + x0) * 4 + c] + src[(y0 * w + x1) * 4 + c] +
                                         src[(y1 * w + x0) * 4 + c] + src[(y1 * w + x1) * 4 + c];
                    // Adding 2 rounds to the nearest: a sum of 7 gives 9 / 4 = 2, and four times
                    // 255 gives 1022 / 4 = 255, so the cast loses nothing.
                    next[(y * nw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        levels.push_back(std::move(next));
        w = nw;
        h = nh;
    }
    return levels;
}

std::optional<EmbeddedTexture> embedded_texture(const Glb& glb, const Json& material, std::string_view name) {
    auto picture = glb.embedded_image(material);
    if (!picture) return std::nullopt;
    auto texture = std::make_shared<texture::Texture>();
    texture->name = fmt::format("{}#{}", glb.path, name);
    texture->width = picture->width;
    texture->height = picture->height;
    // Only the pixels are moved out, so the picture's width and height can still be read below.
    texture->levels = mip_chain(picture->width, picture->height, std::move(picture->pixels));
    return EmbeddedTexture{std::move(texture), picture->width, picture->height};
}

}  // namespace zvk_assets::glb
