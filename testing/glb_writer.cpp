/*
 * Builds binary glTF files in memory. A Writer gathers JSON in `doc` and raw bytes in `bin`:
 * accessors and pictures append their bytes through `view`, and `add` files the JSON entry and
 * returns its index, by which later entries refer to it. `finish` then packs both into chunks
 * through `container`. `encode_jpeg` stands apart and makes picture bytes, and `sample_model` puts
 * the Writer's methods to use on a small skinned, animated model.
 */
#include "testing/glb_writer.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvk_testing::glb {
namespace {

// Lowest byte first on every machine: 28 becomes 1C 00 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An unlisted type counts as 1, so the divisions by this number stay defined.
std::size_t components_of(const std::string& type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : type == "MAT4" ? 16 : 1;
}

// The types are OpenGL's constants, and what is not listed, 5126 included, is written as a float.
// Integers are cut off, not scaled, so a normalized value must arrive as its stored integer,
// within the type's range: a conversion out of range is undefined.
void encode(std::vector<std::uint8_t>& out, double v, std::uint32_t type) {
    auto put = [&](auto x) {
        std::uint8_t b[sizeof x];
        std::memcpy(b, &x, sizeof x);
        out.insert(out.end(), b, b + sizeof x);
    };
    switch (type) {
        case 5120: put(static_cast<std::int8_t>(v)); break;
        case 5121: put(static_cast<std::uint8_t>(v)); break;
        case 5122: put(static_cast<std::int16_t>(v)); break;
        case 5123: put(static_cast<std::uint16_t>(v)); break;
        case 5124: put(static_cast<std::int32_t>(v)); break;
        case 5125: put(static_cast<std::uint32_t>(v)); break;
        default: put(static_cast<float>(v)); break;
    }
}

}  // namespace

// Text already at a multiple of 4 gains nothing; 5 bytes grow to 8.
std::vector<std::uint8_t> padded(std::string_view text, std::uint8_t pad) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    while (out.size() % 4 != 0) out.push_back(pad);
    return out;
}

// A chunk with a length of its own has that number written in place of its data's size, so the two
// can disagree. Nothing is padded here: the caller passes data already filled up to 4 bytes.
std::vector<std::uint8_t> container(const std::vector<Chunk>& chunks) {
    std::vector<std::uint8_t> body;
    for (const Chunk& c : chunks) {
        put32(body, c.length.value_or(static_cast<std::uint32_t>(c.data.size())));
        // A shorter type is filled with zero bytes, as "BIN" needs, and a longer one is cut to
        // four.
        for (std::size_t i = 0; i < 4; ++i) body.push_back(i < c.type.size() ? std::uint8_t(c.type[i]) : 0);
        body.insert(body.end(), c.data.begin(), c.data.end());
    }
    std::vector<std::uint8_t> out{'g', 'l', 'T', 'F'};
    put32(out, 2);
    // The total includes this 12-byte header: one chunk with 8 bytes of data gives 12 + 8 + 8 =
    // 28.
    put32(out, static_cast<std::uint32_t>(12 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::size_t Writer::add(const std::string& array, Json value) {
    // A reference into `doc`, so the changes below land there. A name without an array yet gets an
    // empty one, and the first index is 0.
    Json& list = doc[array];
    if (!list.is_array()) list = Json::array();
    list.push_back(std::move(value));
    return list.size() - 1;
}

std::size_t Writer::view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> stride) {
    while (bin.size() % 4 != 0) bin.push_back(0);
    // The offset must be read before the bytes go in. After a view of 5 bytes the next starts at
    // 8, which suits each component type here, as none is wider than 4 bytes.
    Json v{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}};
    if (stride) v["byteStride"] = *stride;
    bin.insert(bin.end(), bytes.begin(), bytes.end());
    return add("bufferViews", std::move(v));
}

std::size_t Writer::accessor(const std::vector<double>& values, std::string type, std::uint32_t component_type,
                             bool normalized, std::optional<std::uint32_t> stride) {
    const std::size_t n = components_of(type);
    // Values short of a whole element are dropped: 7 values as VEC3 give a count of 2.
    const std::size_t count = values.size() / n;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t start = bytes.size();
        for (std::size_t c = 0; c < n; ++c) encode(bytes, values[k * n + c], component_type);
        // The gap is filled with 0xEE, so a reader that ignores the stride gets wrong values
        // instead of plausible zeros. The last element has no gap: three float VEC3s at stride 16
        // take 16 + 16 + 12 = 44 bytes. A stride below the element's size would cut its data.
        if (stride && k + 1 < count) bytes.resize(start + *stride, 0xEE);
    }
    Json a{{"bufferView", view(bytes, stride)},
           {"componentType", component_type},
           {"count", count},
           {"type", std::move(type)}};
    if (normalized) a["normalized"] = true;
    // JSON has no way to write NaN or infinity, so one such value leaves both bounds out.
    if (component_type == 5126 && count > 0 && std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        std::vector<double> lo(values.begin(), values.begin() + long(n)), hi = lo;
        for (std::size_t i = 0; i < count * n; ++i) {
            lo[i % n] = std::min(lo[i % n], double(float(values[i])));
            hi[i % n] = std::max(hi[i % n], double(float(values[i])));
        }
        a["min"] = lo;
        a["max"] = hi;
    }
    return add("accessors", std::move(a));
}

// Without a base the accessor names no buffer view, which glTF reads as zeros. A base must hold
// `count` whole elements and each index must be below `count`, since the merge below does not
// check them.
std::size_t Writer::sparse(std::size_t count, const std::vector<double>& base, const std::vector<std::uint32_t>& indices,
                           const std::vector<double>& values, std::string type) {
    std::vector<std::uint8_t> index_bytes;
    for (const std::uint32_t i : indices) encode(index_bytes, i, 5125);
    std::vector<std::uint8_t> value_bytes;
    for (const double v : values) encode(value_bytes, v, 5126);
    Json a{{"componentType", 5126}, {"count", count}, {"type", type}};
    if (!base.empty()) {
        std::vector<std::uint8_t> base_bytes;
        for (const double v : base) encode(base_bytes, v, 5126);
        a["bufferView"] = view(base_bytes);
    }
    a["sparse"] = Json{{"count", indices.size()},
                       {"indices", {{"bufferView", view(index_bytes)}, {"componentType", 5125}}},
                       {"values", {{"bufferView", view(value_bytes)}}}};
    // min and max over the values as applied, as the format asks
    const std::size_t n = components_of(type);
    std::vector<double> full = base.empty() ? std::vector<double>(count * n, 0.0) : base;
    // For a VEC3, index 2 replaces components 6 to 8.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        for (std::size_t c = 0; c < n; ++c) full[indices[i] * n + c] = values[i * n + c];
    }
    std::vector<double> lo(n), hi(n);
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Rounded to float first, so the bounds match what is stored. The first element seeds
        // them, and later ones widen them.
        const double f = double(float(full[i]));
        lo[i % n] = i < n ? f : std::min(lo[i % n], f);
        hi[i % n] = i < n ? f : std::max(hi[i % n], f);
    }
    a["min"] = lo;
    a["max"] = hi;
    return add("accessors", std::move(a));
}

// The result is the texture's index, which is what a material refers to; the image's own index
// stays inside the texture.
std::size_t Writer::picture(std::span<const std::uint8_t> bytes, std::string mime) {
    const std::size_t image = add("images", Json{{"bufferView", view(bytes)}, {"mimeType", std::move(mime)}});
    return add("textures", Json{{"source", image}});
}

std::size_t Writer::material(std::string name, std::optional<std::size_t> texture, bool double_sided) {
    Json m{{"name", std::move(name)}};
    if (texture) m["pbrMetallicRoughness"] = Json{{"baseColorTexture", {{"index", *texture}}}};
    if (double_sided) m["doubleSided"] = true;
    return add("materials", std::move(m));
}

std::vector<std::uint8_t> Writer::finish() const {
    // A copy, so the Writer can take more data and be finished again.
    Json d = doc;
    std::vector<Chunk> chunks{{"JSON", padded(d.dump()), {}}};
    if (!bin.empty()) {
        // The buffer is listed only now that its size is final, and the JSON is dumped again to
        // include it. The listed size leaves out the padding: 10 bytes are listed as 10 while the
        // chunk holds 12.
        d["buffers"] = Json::array({Json{{"byteLength", bin.size()}}});
        chunks[0].data = padded(d.dump());
        std::vector<std::uint8_t> b = bin;
        while (b.size() % 4 != 0) b.push_back(0);
        chunks.push_back({"BIN", std::move(b), {}});
    }
    return container(chunks);
}

// Anything but 1 component is read as RGB. The samples are rows without gaps, which the pitch of 0
// stands for, and a failed compression gives an empty result.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                      std::span<const std::uint8_t> samples) {
    tjhandle tj = tjInitCompress();
    // Null makes the library allocate the output, which is why `tjFree` has to release it.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int format = components == 1 ? TJPF_GRAY : TJPF_RGB;
    const int sub = components == 1 ? TJSAMP_GRAY : TJSAMP_444;
    std::vector<std::uint8_t> bytes;
    if (tjCompress2(tj, samples.data(), int(width), 0, int(height), format, &out, &size, sub, 95, 0) == 0) {
        bytes.assign(out, out + size);
    }
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

}  // namespace zvk_testing::glb

#include "testing/png_writer.hpp"

namespace zvk_testing::glb {

Writer sample_model(std::size_t vertices, std::uint32_t picture_side) {
    Writer w;
    PngPicture png{picture_side, picture_side, 6, 8, {}, {}, {}, false};
    png.samples.resize(std::size_t(picture_side) * picture_side * 4);
    for (std::size_t i = 0; i < png.samples.size(); ++i) png.samples[i] = std::uint16_t((i * 29 + i / 7) & 255);
    const auto picture = w.picture(write_png(png));
    w.material("skin", picture);
    std::vector<double> positions, normals, uvs, joints, weights, offsets;
    std::vector<double> indices;
    for (std::size_t v = 0; v < vertices; ++v) {
        // Rows of 100: vertex 250 lies at x 50, y 2.
        const double x = double(v % 100), y = double(v / 100);
        positions.insert(positions.end(), {x, y, double(v % 3)});
        normals.insert(normals.end(), {0, 0, 1});
        uvs.insert(uvs.end(), {x / 100, y / 100});
        // Even vertices lean on the first joint with 0.75, odd ones on the second.
        joints.insert(joints.end(), {double(v % 2), double(1 - v % 2), 0, 0});
        weights.insert(weights.end(), {0.75, 0.25, 0, 0});
        offsets.insert(offsets.end(), {v % 2 ? 0.5 : 0.0, 0, 0});
    }
    // Triangles share no vertices, and one or two left over belong to none. Adding to `t`, not
    // subtracting from the unsigned count, keeps counts below 3 from wrapping.
    for (std::size_t t = 0; t + 2 < vertices; t += 3) indices.insert(indices.end(), {double(t), double(t + 1), double(t + 2)});
    Json attributes{{"POSITION", w.accessor(positions, "VEC3")},
                    {"NORMAL", w.accessor(normals, "VEC3")},
                    {"TEXCOORD_0", w.accessor(uvs, "VEC2")},
                    {"JOINTS_0", w.accessor(joints, "VEC4", 5121)},
                    {"WEIGHTS_0", w.accessor(weights, "VEC4")}};
    Json primitive{{"attributes", attributes},
                   {"indices", w.accessor(indices, "SCALAR", 5125)},
                   {"material", 0},
                   {"targets", Json::array({Json{{"POSITION", w.accessor(offsets, "VEC3")}}})}};
    w.add("meshes", Json{{"primitives", Json::array({primitive})}, {"extras", {{"targetNames", {"morph01"}}}}});
    // The order of these calls matters, as the nodes are referred to by plain numbers: root 0, arm
    // 1, body 2. The root names its child before that one is added.
    const auto root = w.add("nodes", Json{{"name", "root"}, {"children", {1}}});
    w.add("nodes", Json{{"name", "arm"}, {"translation", {0, 1, 0}}});
    w.add("nodes", Json{{"name", "body"}, {"mesh", 0}, {"skin", 0}});
    w.add("skins", Json{{"joints", {0, 1}}});
    w.doc["scenes"] = Json::array({Json{{"nodes", {root, 2}}}});
    w.doc["scene"] = 0;
    const auto times = w.accessor({0, 0.04, 0.08}, "SCALAR");
    // Quaternions with w last, one for each time: 0, 90 and 180 degrees about z. The moves start
    // from the arm's resting place.
    const auto turns = w.accessor({0, 0, 0, 1, 0, 0, 0.7071068, 0.7071068, 0, 0, 1, 0}, "VEC4");
    const auto moves = w.accessor({0, 1, 0, 0, 2, 0, 0, 3, 0}, "VEC3");
    w.add("animations",
          Json{{"name", "wave"},
               {"samplers", Json::array({Json{{"input", times}, {"output", turns}}, Json{{"input", times}, {"output", moves}}})},
               {"channels", Json::array({Json{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}},
                                         Json{{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}})}});
    return w;
}

}  // namespace zvk_testing::glb
