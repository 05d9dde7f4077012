/*
 * Builds a binary glTF file from the bottom up. The Writer methods append raw bytes to one shared
 * buffer and record JSON entries that point into it: vec3 calls accessor, accessor calls view, and
 * each returns the index of the entry it added, for the caller to store in its own JSON. Nothing
 * here removes or reorders entries, so those indices stay valid. The free functions work on
 * column-major 4x4 matrices, and container wraps the finished JSON text and buffer into the output
 * bytes.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "zvk_assets/glb_export.hpp"

namespace zvk_assets::gltf_out {
namespace {

// Low byte first whatever the host's byte order: 0x46546C67 goes out as 67 6C 54 46.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Json float_array(std::span<const float> values) {
    Json out = Json::array();
    for (float v : values) out.push_back(static_cast<double>(v));
    return out;
}

using Vec = std::array<double, 3>;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

// Pads the shared buffer to a multiple of 4 before taking the offset, so a view starts aligned for
// 4-byte components. With 10 bytes in the buffer, two zeros are added and byteOffset is 12;
// byteLength counts the new bytes without padding.
std::size_t Writer::view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> target) {
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    Json v{{"buffer", 0}, {"byteOffset", buffer.size()}, {"byteLength", bytes.size()}};
    if (target) v["target"] = *target;
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    views.push_back(std::move(v));
    return views.size() - 1;
}

// The count is in elements, not bytes, and is written as given; the caller must keep it in step
// with the byte span.
std::size_t Writer::accessor(std::span<const std::uint8_t> bytes, std::uint32_t component_type, std::size_t count,
                             std::string_view type, std::optional<std::uint32_t> target, bool normalized,
                             const std::optional<Bounds>& bounds) {
    const std::size_t v = view(bytes, target);
    Json a{{"bufferView", v}, {"componentType", component_type}, {"count", count}, {"type", std::string(type)}};
    // Left out when false, which is glTF's default.
    if (normalized) a["normalized"] = true;
    if (bounds) {
        a["min"] = float_array(bounds->min);
        a["max"] = float_array(bounds->max);
    }
    accessors.push_back(std::move(a));
    return accessors.size() - 1;
}

std::size_t Writer::vec3(std::span<const model::Vec3> values, std::optional<std::uint32_t> target) {
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inverted, so the first number met replaces both ends.
    Bounds b{{big, big, big}, {-big, -big, -big}};
    for (const auto& v : values) {
        for (int c = 0; c < 3; ++c) {
            // A NaN takes no part in the bounds, though its bytes are still written below.
            if (std::isnan(v[c])) continue;
            b.min[c] = std::min(b.min[c], v[c]);
            b.max[c] = std::max(b.max[c], v[c]);
        }
    }
    // Without values the inverted extremes would reach the JSON.
    if (values.empty()) b = Bounds{};
    // 12 bytes are three 4-byte floats; the copy relies on model::Vec3 being packed that way.
    std::vector<std::uint8_t> bytes(values.size() * 12);
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return accessor(bytes, 5126, values.size(), "VEC3", target, false, b);
}

// Divides the transposed cofactors by the determinant. A matrix with a determinant below 1e-12 in
// size yields the identity instead of a failure.
Matrix invert(const Matrix& m) {
    // a(r, c) is element 4c + r.
    const auto a = [&](int r, int c) { return m[static_cast<std::size_t>(4 * c + r)]; };
    // Determinant of the 3x3 left after striking out one row and one column.
    const auto minor = [&](int row, int col) {
        double s[3][3];
        for (int r = 0, i = 0; r < 4; ++r) {
            if (r == row) continue;
            for (int c = 0, j = 0; c < 4; ++c) {
                if (c == col) continue;
                s[i][j++] = a(r, c);
            }
            ++i;
        }
        return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
               s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    };
    const auto cofactor = [&](int r, int c) { return ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor(r, c); };
    double det = 0;
    for (int r = 0; r < 4; ++r) det += a(r, 0) * cofactor(r, 0);
    Matrix out{};
    // Negated so that a NaN determinant also lands here.
    if (!(std::fabs(det) >= 1e-12)) {
        // Elements 0, 5, 10 and 15 are the diagonal.
        for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(5 * i)] = 1;
        return out;
    }
    for (int r = 0; r < 4; ++r) {
        // The swapped arguments do the transposing.
        for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(4 * c + r)] = cofactor(c, r) / det;
    }
    return out;
}

// Returns a matrix that splits into translation, rotation and scale, as glTF asks of node
// matrices. One that already does passes unchanged; a sheared one is rebuilt. Columns (2,0,0),
// (1,1,0), (0,0,1) become (2,0,0), (0,1.414,0), (0,0,1).
std::array<float, 16> node_matrix(const std::array<float, 16>& m) {
    std::array<float, 16> identity{};
    for (int i = 0; i < 4; ++i) identity[static_cast<std::size_t>(5 * i)] = 1;
    for (float v : m) {
        if (!std::isfinite(v)) return identity;
    }
    Vec col[3];
    for (int c = 0; c < 3; ++c) col[c] = {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
    const double det = dot(col[0], cross(col[1], col[2]));
    double len[3];
    for (int c = 0; c < 3; ++c) len[c] = std::sqrt(dot(col[c], col[c]));
    bool orthogonal = true;
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            // Measured against the lengths, so the tolerance is on the angle and not on the scale.
            if (std::fabs(dot(col[i], col[j])) > 1e-6 * len[i] * len[j]) orthogonal = false;
        }
    }
    const bool bottom = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
    const bool singular = !(std::fabs(det) >= 1e-12);
    if (bottom && orthogonal && !singular) return m;

    std::array<float, 16> out = identity;
    for (int i = 12; i < 15; ++i) out[static_cast<std::size_t>(i)] = m[static_cast<std::size_t>(i)];
    // No rotation can be drawn from flattened axes, so just the translation survives.
    if (singular) return out;
    // Gram-Schmidt keeps the first column's direction; the scales are the
    // columns' lengths, a mirror going into the last one.
    Vec r0 = scaled(col[0], 1 / len[0]);
    Vec r1 = minus(col[1], scaled(r0, dot(r0, col[1])));
    const double l1 = std::sqrt(dot(r1, r1));
    if (!(l1 > 0)) return out;
    r1 = scaled(r1, 1 / l1);
    // The cross product is right-handed even for a mirrored input, which is why the sign of det
    // has to return through the last scale.
    const Vec r2 = cross(r0, r1);
    const double s[3] = {len[0], len[1], det < 0 ? -len[2] : len[2]};
    const Vec rot[3] = {r0, r1, r2};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) out[static_cast<std::size_t>(4 * c + r)] = static_cast<float>(rot[c][r] * s[c]);
    }
    // A column's length can exceed its largest element, so a rebuilt value can leave the float
    // range.
    for (float v : out) {
        if (!std::isfinite(v)) return identity;
    }
    return out;
}

// Writes a 12-byte header, then the JSON chunk and, for a non-empty buffer, a binary chunk, each
// behind 8 bytes of length and type. JSON of 10 bytes and a buffer of 5 make 12 + 8 + 12 + 8 + 8 =
// 48.
std::vector<std::uint8_t> container(const std::string& json, std::span<const std::uint8_t> buffer) {
    const std::size_t json_length = (json.size() + 3) / 4 * 4;
    const std::size_t bin_length = (buffer.size() + 3) / 4 * 4;
    const std::size_t total = 12 + 8 + json_length + (buffer.empty() ? 0 : 8 + bin_length);
    std::vector<std::uint8_t> out;
    out.reserve(total);
    put_u32(out, 0x46546C67);
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(total));
    put_u32(out, static_cast<std::uint32_t>(json_length));
    put_u32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    // The JSON starts at byte 20; spaces as padding keep it valid text, while the binary chunk is
    // padded with zeros.
    out.resize(20 + json_length, 0x20);
    if (!buffer.empty()) {
        put_u32(out, static_cast<std::uint32_t>(bin_length));
        put_u32(out, 0x004E4942);
        out.insert(out.end(), buffer.begin(), buffer.end());
        out.resize(total, 0);
    }
    return out;
}

}  // namespace zvk_assets::gltf_out
