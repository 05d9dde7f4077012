/*
 * Turns one parsed model file into a `Model`. `load` first compares the size of the meshes with a
 * budget, then decodes the skinned draws alone, because their highest bone index decides which
 * skeletons can fit. The skeleton is chosen by posing those draws with each candidate and scoring
 * the result. Only then does `build_mesh` decode each draw again, this time into its final form
 * with the chosen bone matrices applied. Arithmetic on positions and normals runs in double and is
 * narrowed to float when stored. The first failure ends the load, and its error carries the path
 * of the file it came from.
 */
#include "zvk_assets/model.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zvk_assets::model {

namespace fpm = zvk_formats::fpm;
using zvk_formats::skl::Matrix;
using zvk_core::fail;
using D3 = std::array<double, 3>;

namespace {

// The order of these two matters: candidates keep it, and `choose_skeleton` gives a full tie to
// the earlier one.
constexpr std::string_view kSmaCommon = "frontend/Common/Misc/sma_common.skl";
constexpr std::string_view kMedCommon = "frontend/Common/Misc/med_common.skl";

// Byte offsets inside one vertex record. The position is at offset 0 in each format, so it has no
// field; an empty `normal` or `color` means the format does not store one.
struct Layout {
    std::size_t size = 0;
    std::optional<std::size_t> normal;
    std::optional<std::size_t> color;
    std::size_t uv = 0;
    bool skinned = false;
};

// The offsets add up to the size: 12 bytes of position, 12 of normal and 8 of uv make the 32 of
// `kFormatNormal`. The skinned format adds four bytes after that, and the first of them, byte 32,
// is the palette slot.
std::optional<Layout> layout_of(std::uint32_t format) {
    switch (format) {
        case fpm::kFormatPlain: return Layout{20, std::nullopt, std::nullopt, 12, false};
        case fpm::kFormatNormal: return Layout{32, 12, std::nullopt, 24, false};
        case fpm::kFormatColor: return Layout{24, std::nullopt, 12, 16, false};
        case fpm::kFormatSkinned: return Layout{36, 12, std::nullopt, 24, true};
        default: return std::nullopt;
    }
}

vfs::Error format_error(std::string_view path, zvk_formats::util::Error e) {
    return vfs::Error::from_format(std::string(path), std::move(e));
}

// Built as a not-found error, so its text ends like that of a missing file.
vfs::Error palette_error(std::string_view path) {
    return vfs::Error::not_found(fmt::format("{}: palette entry", path));
}

// Does no bounds check: the caller must make sure that four bytes exist at `at`. The vertex loops
// do so by testing for a whole record first.
float f32_at(std::span<const std::uint8_t> v, std::size_t at) {
    return zvk_formats::util::f32_from_bits(zvk_formats::util::le32(v.data() + at));
}

D3 d3_at(std::span<const std::uint8_t> v, std::size_t at) {
    return {f32_at(v, at), f32_at(v, at + 4), f32_at(v, at + 8)};
}

// Multiplies a row vector by the matrix, with the translation in elements 12 to 14. With an x
// scale of 2 and a translation of (0, 0, 5), the point (1, 0, 0) becomes (2, 0, 5).
D3 point(const D3& p, const Matrix& w) {
    D3 out{};
    for (std::size_t c = 0; c < 3; ++c) out[c] = p[0] * w[c] + p[1] * w[4 + c] + p[2] * w[8 + c] + w[12 + c];
    return out;
}

// Leaves out the translation, since normals and morph deltas are differences and not places. The
// result is not brought back to unit length, so a scaling bone also scales the normal.
D3 direction(const D3& n, const Matrix& w) {
    D3 out{};
    for (std::size_t c = 0; c < 3; ++c) out[c] = n[0] * w[c] + n[1] * w[4 + c] + n[2] * w[8 + c];
    return out;
}

D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 narrow(const D3& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

bool in_range(const std::array<std::uint16_t, 3>& t, std::size_t n) { return t[0] < n && t[1] < n && t[2] < n; }

// The model-space positions of a draw under one skeleton, or none when a bone
// lies outside it.
std::optional<std::vector<D3>> posed_positions(const SkinnedDraw& d, const Skeleton& s) {
    std::vector<D3> out(d.positions.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // One bad vertex gives up the whole draw, so callers never score a half-posed one.
        if (i >= d.bones.size() || d.bones[i] >= s.worlds.size()) return std::nullopt;
        out[i] = point(d.positions[i], s.worlds[d.bones[i]]);
    }
    return out;
}

// Needs corners that are in range. Such a triangle is moved by a single matrix, so it tells
// nothing about how two bones fit together.
bool same_bone(const SkinnedDraw& d, const std::array<std::uint16_t, 3>& t) {
    return d.bones[t[0]] == d.bones[t[1]] && d.bones[t[1]] == d.bones[t[2]];
}

// The folder part of a normalised name ("" when it has none).
std::string_view folder_of(std::string_view key) {
    // The returned view points into `key`, which must outlive it. "chars/hero.fpm" gives "chars".
    const auto slash = key.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : key.substr(0, slash);
}

std::string_view file_of(std::string_view key) {
    const auto slash = key.rfind('/');
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

vfs::Result<Skeleton> read_skeleton(const vfs::Vfs& vfs, std::string_view path) {
    auto bytes = vfs.read(path);
    if (!bytes) return fail(bytes.error());
    auto skeleton = Skeleton::parse(*bytes);
    // The error names the skeleton file and not the model that asked for it.
    if (!skeleton) return fail(format_error(path, skeleton.error()));
    return std::move(*skeleton);
}

// The skinned draws of the file, in file order.
vfs::Result<std::vector<SkinnedDraw>> skinned_draws(const fpm::Fpm& f, std::string_view path) {
    std::vector<SkinnedDraw> out;
    for (const fpm::Group& g : f.groups) {
        for (const fpm::Child& c : g.children) {
            for (const fpm::Draw& draw : c.draws) {
                if (draw.geom.format != fpm::kFormatSkinned) continue;
                auto palette = f.palette(draw);
                if (!palette) return fail(format_error(path, palette.error()));
                auto vertices = f.vertex_bytes(draw);
                if (!vertices) return fail(format_error(path, vertices.error()));
                // A missing palette counts as length 0, so the first vertex already fails the slot
                // check. A draw without vertices passes.
                const std::size_t palette_len = *palette ? (*palette)->size() : 0;
                SkinnedDraw sd;
                // Takes whole 36-byte records only; a shorter tail is ignored.
                for (std::size_t at = 0; at + 36 <= vertices->size(); at += 36) {
                    const std::uint8_t slot = (*vertices)[at + 32];
                    // Must come before the lookup below: it also keeps an empty `palette` from
                    // being dereferenced.
                    if (slot >= palette_len) return fail(palette_error(path));
                    sd.bones.push_back((**palette)[slot]);
                    sd.positions.push_back(d3_at(*vertices, at));
                    sd.normals.push_back(d3_at(*vertices, at + 12));
                }
                auto strip = f.indices(draw);
                if (!strip) return fail(format_error(path, strip.error()));
                for (const auto& t : fpm::strip_to_tris(*strip)) {
                    // Keeps the promise that the corners of a `SkinnedDraw` name existing
                    // vertices.
                    if (in_range(t, sd.positions.size())) sd.triangles.push_back(t);
                }
                out.push_back(std::move(sd));
            }
        }
    }
    return out;
}

// Bytes of the vertex arrays and strips the draws point at. Draws may share
// one geometry record, so this is what assembly would decode, not the file's
// size; an array longer than the file fails later as a short read.
std::uint64_t mesh_bytes(const fpm::Fpm& f) {
    const std::uint64_t file = f.data.size();
    std::uint64_t total = 0;
    for (const fpm::Group& g : f.groups) {
        for (const fpm::Child& c : g.children) {
            for (const fpm::Draw& draw : c.draws) {
                // One factor is widened first, so the product is computed in 64 bits and cannot
                // wrap at 32.
                const std::uint64_t vertices = std::uint64_t{draw.geom.vertex_count} * draw.geom.stride;
                const std::uint64_t strip = 2 * std::uint64_t{draw.geom.index_count};
                // Each array is capped at the file size, so one absurd count cannot use up the
                // budget by itself. Many draws sharing a big array still add up: 2,000 draws of
                // 200,000 vertex bytes and 20,000 strip bytes count as 440,000,000.
                total += std::min(vertices, file) + std::min(strip, file);
            }
        }
    }
    return total;
}

Material material_of(const fpm::TextureName& t, const texture::TextureIndex& textures, std::string_view path) {
    Material m;
    m.name = t.name;
    m.texture = textures.find(t.name, path);
    m.render = textures.render(t.name, path);
    // For a flags word of 0x000A1234, bits 17 and 19 are set: `flag17` is true, `flag16` and
    // `flag18` are false, and `mode` is 0x1234.
    m.flag16 = (t.flags >> 16) & 1;
    m.flag17 = (t.flags >> 17) & 1;
    m.flag18 = (t.flags >> 18) & 1;
    // Stored inverted, so a set bit gives false.
    m.flag19_clear = ((t.flags >> 19) & 1) == 0;
    m.mode = static_cast<std::uint16_t>(t.flags & 0xFFFF);
    m.old_flags = true;
    return m;
}

}  // namespace

// Poses each draw, then compares the direction of each triangle's cross product with the sum of
// its corner normals. A wrongly placed bone can turn a joining triangle over, so a lower count
// means a better fit.
std::uint64_t fold_score(std::span<const SkinnedDraw> draws, const Skeleton& skeleton) {
    std::uint64_t count = 0;
    for (const SkinnedDraw& d : draws) {
        auto positions = posed_positions(d, skeleton);
        // A draw that cannot be posed or lacks normals adds nothing to the count.
        if (!positions || d.normals.size() < positions->size()) continue;
        std::vector<D3> normals(positions->size());
        for (std::size_t i = 0; i < normals.size(); ++i) normals[i] = direction(d.normals[i], skeleton.worlds[d.bones[i]]);
        for (const auto& t : d.triangles) {
            if (!in_range(t, positions->size()) || same_bone(d, t)) continue;
            const D3& pa = (*positions)[t[0]];
            const D3 u = sub((*positions)[t[1]], pa);
            const D3 v = sub((*positions)[t[2]], pa);
            const D3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            D3 s{};
            // The sum is not averaged, because only the sign of the dot product below is used.
            for (std::size_t k = 0; k < 3; ++k) s[k] = normals[t[0]][k] + normals[t[1]][k] + normals[t[2]][k];
            const double len2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
            // The limit is on the squared length, so cross products up to about 1e-9 long are
            // skipped: a collapsed triangle has no dependable direction. A dot product of exactly
            // 0 is not a fold.
            if (len2 > 1e-18 && c[0] * s[0] + c[1] * s[1] + c[2] * s[2] < 0) ++count;
        }
    }
    return count;
}

// Breaks ties between skeletons with equal folds: bones placed too far apart stretch the edges
// between them.
double seam_score(std::span<const SkinnedDraw> draws, const Skeleton& skeleton) {
    double sum = 0.0;
    std::uint64_t count = 0;
    for (const SkinnedDraw& d : draws) {
        auto positions = posed_positions(d, skeleton);
        if (!positions) continue;
        for (const auto& t : d.triangles) {
            if (!in_range(t, positions->size())) continue;
            const std::array<std::pair<std::uint16_t, std::uint16_t>, 3> edges{
                {{t[0], t[1]}, {t[1], t[2]}, {t[0], t[2]}}};
            for (const auto& [x, y] : edges) {
                // An edge shared by two triangles is measured once for each, so it weighs double
                // in the mean.
                if (d.bones[x] == d.bones[y]) continue;
                const D3 e = sub((*positions)[x], (*positions)[y]);
                sum += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                ++count;
            }
        }
    }
    // Avoids 0/0, whose NaN would make the comparisons in `choose_skeleton` false.
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

// Goes through three lists: the model's own folder, files whose name starts with the model's, then
// the common two. The first list with a big enough skeleton ends the search, and later lists are
// not read.
vfs::Result<std::vector<ModelSkeleton>> skeleton_candidates(const vfs::Vfs& vfs, std::string_view model_path,
                                                            std::size_t highest_bone) {
    const std::string key = vfs::normalize(model_path);
    const std::string folder(folder_of(key));
    std::string stem(file_of(key));
    if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);

    std::vector<std::string> own_folder, same_name;
    for (const std::string& name : vfs.with_extension("skl")) {
        const std::string k = vfs::normalize(name);
        // Only the very same folder counts, not its subfolders.
        if (folder_of(k) == folder) own_folder.push_back(name);
        // A prefix match, so "hero.fpm" also finds "hero_alt.skl", in whatever folder it lies.
        if (file_of(k).starts_with(stem)) same_name.push_back(name);
    }
    const std::vector<std::string> common{std::string(kSmaCommon), std::string(kMedCommon)};

    const std::array<const std::vector<std::string>*, 3> lists{&own_folder, &same_name, &common};
    for (const std::vector<std::string>* list : lists) {
        std::vector<ModelSkeleton> kept;
        for (const std::string& path : *list) {
            auto s = read_skeleton(vfs, path);
            // A skeleton that cannot be read stops the search instead of being passed over, even
            // if others in the list would fit.
            if (!s) return fail(s.error());
            // Bones count from 0, so index 38 needs at least 39 of them; hence "greater than" and
            // not "at least".
            if (s->bones.size() > highest_bone) kept.push_back({path, std::move(*s)});
        }
        if (kept.empty()) continue;
        // Models of 39 bones may also fit the two common skeletons.
        const bool has_39 = std::any_of(kept.begin(), kept.end(), [](const auto& c) { return c.skeleton.bones.size() == 39; });
        if (has_39) {
            std::vector<std::string> extra;
            for (std::string_view fixed : {kSmaCommon, kMedCommon}) {
                const std::string fixed_key = vfs::normalize(fixed);
                // Compares normalised paths, so a common skeleton already kept under another
                // spelling is not added twice.
                const bool present = std::any_of(kept.begin(), kept.end(),
                                                 [&](const auto& c) { return vfs::normalize(c.path) == fixed_key; });
                if (!present) extra.emplace_back(fixed);
            }
            for (const std::string& path : extra) {
                auto s = read_skeleton(vfs, path);
                if (!s) return fail(s.error());
                // The extras go to the end, so on a full tie the skeletons already kept win.
                if (s->bones.size() > highest_bone) kept.push_back({path, std::move(*s)});
            }
        }
        return kept;
    }
    // Finding nothing is not an error here; `choose_skeleton` makes it one.
    return std::vector<ModelSkeleton>{};
}

vfs::Result<ModelSkeleton> choose_skeleton(const vfs::Vfs& vfs, std::string_view model_path,
                                           std::span<const SkinnedDraw> draws, std::size_t highest_bone) {
    auto candidates = skeleton_candidates(vfs, model_path, highest_bone);
    if (!candidates) return fail(candidates.error());
    if (candidates->empty()) {
        return fail(vfs::Error::not_found(fmt::format("{}: no skeleton with more than {} bones", model_path, highest_bone)));
    }
    // A single candidate is taken unscored, however badly it fits.
    if (candidates->size() == 1) return std::move(candidates->front());
    std::size_t best = 0;
    std::uint64_t best_fold = 0;
    double best_seam = 0.0;
    for (std::size_t i = 0; i < candidates->size(); ++i) {
        const Skeleton& s = (*candidates)[i].skeleton;
        const std::uint64_t fold = fold_score(draws, s);
        const double seam = seam_score(draws, s);
        // Folds decide first and the seam only when they are equal. Both comparisons are strict,
        // so the earliest of equal candidates stays.
        if (i == 0 || fold < best_fold || (fold == best_fold && seam < best_seam)) {
            best = i;
            best_fold = fold;
            best_seam = seam;
        }
    }
    return std::move((*candidates)[best]);
}

vfs::Result<std::optional<Mesh>> build_mesh(const fpm::Fpm& f, const fpm::Draw& draw, std::size_t child,
                                            const Skeleton* skeleton, std::string_view path,
                                            zvk_formats::util::Budget& morph_budget) {
    const auto layout = layout_of(draw.geom.format);
    // Examined before the strip, so an unknown format fails even for a draw without triangles.
    if (!layout) {
        return fail(format_error(path, zvk_formats::util::Error::msg(
                                           fmt::format("unknown vertex format {:#x}", draw.geom.format))));
    }
    auto strip = f.indices(draw);
    if (!strip) return fail(format_error(path, strip.error()));
    const auto triangles = fpm::strip_to_tris(*strip);
    if (triangles.empty()) return std::optional<Mesh>{};

    auto vertices = f.vertex_bytes(draw);
    if (!vertices) return fail(format_error(path, vertices.error()));
    std::optional<std::vector<std::uint8_t>> palette;
    if (layout->skinned) {
        auto p = f.palette(draw);
        if (!p) return fail(format_error(path, p.error()));
        palette = std::move(*p);
    }
    // Without a skeleton or a palette the vertices stay as the file has them and the mesh gets no
    // joints.
    const bool transformed = skeleton != nullptr && palette.has_value();

    Mesh mesh;
    mesh.child = child;
    // The low 16 bits are the material number and bit 21 is the two-sided flag: 0x00200001 gives
    // material 1, two-sided.
    mesh.material = draw.flags & 0xFFFF;
    mesh.two_sided = (draw.flags >> 21) & 1;
    // Points into `skeleton->worlds`, so it is valid only while the skeleton is. The morph step
    // below needs the matrix of each vertex again.
    std::vector<const Matrix*> vertex_world;  // per vertex, when transformed
    std::vector<Vec3> normals;
    std::vector<std::array<std::uint8_t, 4>> colors;
    std::vector<std::uint16_t> joints;
    const std::span<const std::uint8_t> v = *vertices;
    // Steps by the size of the format and not by the stride in the geometry record. 40 bytes of a
    // 20-byte format give two vertices, whatever count the record claims.
    for (std::size_t at = 0; at + layout->size <= v.size(); at += layout->size) {
        D3 p = d3_at(v, at);
        std::optional<D3> n;
        if (layout->normal) n = d3_at(v, at + *layout->normal);
        if (transformed) {
            const std::uint8_t slot = v[at + 32];
            // The slot is checked against the palette first, since the bone can be looked up only
            // with a valid slot.
            if (slot >= palette->size() || (*palette)[slot] >= skeleton->worlds.size()) return fail(palette_error(path));
            const std::uint16_t bone = (*palette)[slot];
            const Matrix& w = skeleton->worlds[bone];
            p = point(p, w);
            if (n) n = direction(*n, w);
            joints.push_back(bone);
            vertex_world.push_back(&w);
        }
        mesh.positions.push_back(narrow(p));
        if (n) normals.push_back(narrow(*n));
        if (layout->color) {
            const std::size_t c = at + *layout->color;
            // The file stores blue, green, red, alpha; swapping the first and third turns {10, 20,
            // 30, 40} into {30, 20, 10, 40}.
            colors.push_back({v[c + 2], v[c + 1], v[c], v[c + 3]});
        }
        mesh.uvs.push_back({f32_at(v, at + layout->uv), f32_at(v, at + layout->uv + 4)});
    }
    // With no vertices the optional lists stay unset, even if the format has them.
    const bool has_vertex = !mesh.positions.empty();
    if (layout->normal && has_vertex) mesh.normals = std::move(normals);
    if (layout->color && has_vertex) mesh.colors = std::move(colors);
    if (transformed && has_vertex) mesh.joints = std::move(joints);

    // Corners past the vertex list are dropped with their triangle.
    for (const auto& t : triangles) {
        if (!in_range(t, mesh.positions.size())) continue;
        mesh.indices.insert(mesh.indices.end(), {t[0], t[1], t[2]});
    }

    auto morphs = f.morphs(draw, morph_budget);
    if (!morphs) return fail(format_error(path, morphs.error()));
    if (*morphs) {
        for (std::size_t s = 0; s < (*morphs)->slots.size(); ++s) {
            const auto& slot = (*morphs)->slots[s];
            // An empty slot adds no channel but still uses up its number: with first channel 7 and
            // slot 1 empty, slots 0 and 2 become channels 7 and 9.
            if (!slot) continue;
            const auto channel = static_cast<std::uint16_t>((*morphs)->first_channel + s);
            std::vector<MorphDelta> list;
            for (const auto& [vertex, delta] : *slot) {
                // Deltas of vertices the mesh does not have are dropped.
                if (vertex >= mesh.positions.size()) continue;
                // A delta is turned and scaled by the bone of its vertex but not moved; the
                // position already holds the translation.
                list.push_back({vertex, narrow(transformed ? direction(delta, *vertex_world[vertex]) : delta)});
            }
            // The channel is entered even if each of its deltas was dropped.
            mesh.morphs[channel] = std::move(list);
        }
    }
    return std::optional<Mesh>(std::move(mesh));
}

vfs::Result<Model> load(const vfs::Vfs& vfs, const texture::TextureIndex& textures, std::string_view path) {
    auto bytes = vfs.read(path);
    if (!bytes) return fail(bytes.error());
    auto parsed = fpm::Fpm::parse(*bytes);
    if (!parsed) return fail(format_error(path, parsed.error()));
    const fpm::Fpm& f = *parsed;
    // Runs before any vertex is decoded, so an oversized model fails before memory is spent on it.
    if (const auto budget = zvk_formats::util::Budget::for_size(bytes->size()); mesh_bytes(f) > budget.limit) {
        return fail(format_error(
            path, zvk_formats::util::Error::msg(fmt::format("model meshes expand past {} bytes", budget.limit))));
    }

    auto skinned = skinned_draws(f, path);
    if (!skinned) return fail(skinned.error());
    // Stays empty when no skinned vertex exists, which differs from a highest bone of 0: that one
    // still needs a skeleton.
    std::optional<std::size_t> highest;
    for (const SkinnedDraw& d : *skinned) {
        for (std::uint16_t b : d.bones) highest = std::max<std::size_t>(highest.value_or(0), b);
    }

    Model model;
    model.name = std::string(path);
    model.transform = f.transform;
    if (highest) {
        auto chosen = choose_skeleton(vfs, path, *skinned, *highest);
        if (!chosen) return fail(chosen.error());
        model.skeleton = std::move(*chosen);
    }

    for (const fpm::TextureName& t : f.textures) model.materials.push_back(material_of(t, textures, path));

    // Points into `model`, so `model.skeleton` must not be replaced while the meshes are built.
    const Skeleton* skeleton = model.skeleton ? &model.skeleton->skeleton : nullptr;
    // One budget for every draw's morph block: draws may share a block.
    auto morph_budget = zvk_formats::util::Budget::for_size(bytes->size());
    for (const fpm::Group& g : f.groups) {
        // The child number restarts in each group, so each group has its own primary child 0.
        for (std::size_t c = 0; c < g.children.size(); ++c) {
            for (const fpm::Draw& draw : g.children[c].draws) {
                auto mesh = build_mesh(f, draw, c, skeleton, path, morph_budget);
                if (!mesh) return fail(mesh.error());
                // A draw without triangles leaves no entry, so a mesh's place in the list is not
                // its draw number.
                if (*mesh) model.meshes.push_back(std::move(**mesh));
            }
        }
    }
    return model;
}

std::optional<std::pair<Vec3, Vec3>> Model::bounds() const {
    std::optional<std::pair<Vec3, Vec3>> out;
    const Matrix t = zvk_formats::skl::widen(transform);
    for (const Mesh& mesh : meshes) {
        for (Vec3 p : mesh.positions) {
            if (!skeleton) p = narrow(point({p[0], p[1], p[2]}, t));
            if (!out) {
                // The first position seeds both corners, NaN included. For x values NaN, 2, -3
                // both corners start as NaN, the 2 replaces both, and -3 then lowers the minimum.
                out = std::pair{p, p};
                continue;
            }
            for (std::size_t c = 0; c < 3; ++c) {
                // As a NaN-ignoring min and max: a NaN corner takes the next number.
                if (std::isnan(p[c])) continue;
                if (std::isnan(out->first[c]) || p[c] < out->first[c]) out->first[c] = p[c];
                if (std::isnan(out->second[c]) || p[c] > out->second[c]) out->second[c] = p[c];
            }
        }
    }
    return out;
}

// The pointers go into `meshes` and become invalid when that vector grows or the model is
// destroyed.
std::vector<std::pair<std::size_t, const Mesh*>> Model::morph_meshes() const {
    std::vector<std::pair<std::size_t, const Mesh*>> out;
    std::size_t index = 0;
    for (const Mesh& mesh : meshes) {
        if (mesh.child != 0) continue;
        if (!mesh.morphs.empty()) out.emplace_back(index, &mesh);
        // Meshes of the primary child without morphs are counted too, so the index is a position
        // among all primary meshes and not among the returned ones.
        ++index;
    }
    return out;
}

std::vector<std::uint16_t> Model::morph_channels() const {
    std::vector<std::uint16_t> out;
    for (const Mesh& mesh : meshes) {
        for (const auto& [channel, list] : mesh.morphs) out.push_back(channel);
    }
    // Sorting must come first, because `std::unique` removes only neighbouring duplicates.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace zvk_assets::model
