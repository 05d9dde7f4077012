// Frames between two front-end frames: every entry of the newer list that
// has a partner in the older one moves part of the way back towards it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/spline.hpp"

namespace zvk_vrell::draw {

namespace {

// The newer value comes first: t = 1 gives `to` and t = 0 gives `from`. The helpers below keep
// that direction.
float lerp(float to, float from, float t) { return (to - from) * t + from; }

// `out` holds the newer values on entry and the mixed ones on return.
template <std::size_t N>
void lerp_all(std::array<float, N>& out, const std::array<float, N>& from, float t) {
    for (std::size_t k = 0; k < N; ++k) out[k] = lerp(out[k], from[k], t);
}

// The first index in `from` of every key, found by binary search: ids repeat,
// so the key carries the object too.
template <class Key>
class FirstOf {
public:
    template <class T, class KeyOf>
    FirstOf(const std::vector<T>& from, KeyOf key_of) {
        index_.reserve(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) index_.push_back({key_of(from[i]), i});
        // Sorts by key and then by index, so among equal keys the entry that came first in the
        // list stands first.
        std::sort(index_.begin(), index_.end());
    }
    const std::size_t* find(const Key& key) const {
        // Index 0 is the smallest there is, so the search lands on the first pair with this key.
        // The pointer returned leads into the index and lasts as long as this object.
        auto it = std::lower_bound(index_.begin(), index_.end(), std::pair<Key, std::size_t>{key, 0});
        return it != index_.end() && it->first == key ? &it->second : nullptr;
    }

private:
    std::vector<std::pair<Key, std::size_t>> index_;
};

// Entries without a partner stay as they are, and entries of the older list that have none are
// dropped. Several newer entries with the same key all pair with the same first older one.
template <class T, class KeyOf, class Mix>
void pair_up(std::vector<T>& out, const std::vector<T>& from, KeyOf key_of, Mix mix) {
    if (out.empty() || from.empty()) return;
    using Key = decltype(key_of(out.front()));
    const FirstOf<Key> first(from, key_of);
    for (T& entry : out) {
        if (const std::size_t* i = first.find(key_of(entry))) mix(entry, from[*i]);
    }
}

// Position relative to each entry's own clip region.
void glide(float& to, float to_origin, float from, float from_origin, float t) {
    // The offsets within the two regions are mixed and the newer region's origin is added back
    // whole. With 110 in a region at 100 and 20 in one at 0, halfway is (10 - 20) * 0.5 + 20 + 100
    // = 115. An entry that rests in a moving region therefore doesn't lag behind it.
    to = ((to - to_origin) - (from - from_origin)) * t + (from - from_origin) + to_origin;
}

float short_way(float to, float from, float t) {
    constexpr float pi = 3.1415927f, two_pi = 6.2831855f;
    // Brings the difference into -pi to pi, so the turn never goes the long way round. From -3 to
    // 3 the plain difference is 6, and this makes it about -0.28. fmod keeps the sign of its
    // input, hence the correction below.
    float d = std::fmod((to - from) + pi, two_pi);
    if (d < 0.0f) d += two_pi;
    return (d - pi) * t + from;
}

std::uint8_t mask_byte(float v) {
    // Converting a float outside the range of a 32-bit integer is undefined. The negated test
    // catches NaN as well, which fails every comparison.
    if (!(std::fabs(v) < 2147483648.0f)) return 0;
    // Drops the fraction and keeps the low 8 bits: 256 becomes 0 and is not held at 255.
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
}

void blend_root(Puppet& out, const Puppet& from, float t) {
    // Rotation and translation are mixed apart, since mixing the matrices number by number would
    // distort the rotation. The slerp takes the older one first, the reverse of lerp. All elements
    // are read before the matrix is replaced.
    const spline::Quaternion q =
        spline::slerp(spline::quaternion(from.root_matrix), spline::quaternion(out.root_matrix), t);
    const F3 translation{lerp(out.root_matrix[12], from.root_matrix[12], t),
                         lerp(out.root_matrix[13], from.root_matrix[13], t),
                         lerp(out.root_matrix[14], from.root_matrix[14], t)};
    out.root_matrix = quat_matrix(q, translation);
}

}  // namespace

View View::blend(const View& to, const View& from, float t) {
    View v = to;
    lerp_all(v.eye, from.eye, t);
    lerp_all(v.up, from.up, t);
    lerp_all(v.dir, from.dir, t);
    const float length = std::sqrt(v.dir[0] * v.dir[0] + v.dir[1] * v.dir[1] + v.dir[2] * v.dir[2]);
    // A mix of two unit directions is shorter than 1 and is stretched back. Exactly opposite ones
    // can cancel halfway, and the zero vector is then left alone instead of being divided by 0.
    if (length != 0.0f) {
        for (std::size_t k = 0; k < 3; ++k) v.dir[k] /= length;
    }
    v.fov = lerp(to.fov, from.fov, t);
    v.fov_y = lerp(to.fov_y, from.fov_y, t);
    v.near = lerp(to.near, from.near, t);
    v.far = lerp(to.far, from.far, t);
    // A first component of 0 in either view turns the focus off for the mix, so it doesn't slide
    // in from or out to 0.
    if (to.focus[0] != 0.0f && from.focus[0] != 0.0f) {
        lerp_all(v.focus, from.focus, t);
    } else {
        v.focus = {0.0f, 0.0f};
    }
    return v;
}

DrawList DrawList::blend(const DrawList& to, const DrawList& from, float t) {
    const float tt = t <= 1.0f ? t : 1.0f;  // NaN counts as 1
    // Starts as a full copy of the newer list, so whatever isn't mixed below keeps its newer
    // value.
    DrawList out = to;

    pair_up(out.sprites, from.sprites, [](const Sprite& s) { return std::pair{s.id, s.object}; },
            [tt](Sprite& s, const Sprite& f) {
                glide(s.pos[0], s.clip.x, f.pos[0], f.clip.x, tt);
                glide(s.pos[1], s.clip.y, f.pos[1], f.clip.y, tt);
                s.pos[2] = lerp(s.pos[2], f.pos[2], tt);
                lerp_all(s.tilt, f.tilt, tt);
                s.angle = lerp(s.angle, f.angle, tt);
                lerp_all(s.colour, f.colour, tt);
                lerp_all(s.size, f.size, tt);
                lerp_all(s.pivot, f.pivot, tt);
            });

    pair_up(out.texts, from.texts, [](const TextRun& r) { return std::pair{r.id, r.object}; },
            [tt](TextRun& r, const TextRun& f) {
                // Selected text stays at its newer place and mixes its colour alone.
                if (!(r.flags & kSelectedText)) {
                    glide(r.pos[0], r.clip.x, f.pos[0], f.clip.x, tt);
                    glide(r.pos[1], r.clip.y, f.pos[1], f.clip.y, tt);
                    r.pos[2] = lerp(r.pos[2], f.pos[2], tt);
                }
                lerp_all(r.colour, f.colour, tt);
            });

    // At 1 the copy already holds the result. Leaving it untouched also keeps the angles as given,
    // where short_way could return them a full turn off.
    if (tt < 1.0f) {
        pair_up(out.models, from.models, [](const Model& m) { return std::pair{m.id, m.object}; },
                [tt](Model& m, const Model& f) {
                    lerp_all(m.pos, f.pos, tt);
                    for (std::size_t k = 0; k < 3; ++k) m.euler[k] = short_way(m.euler[k], f.euler[k], tt);
                    // Both entries must use a quaternion; otherwise the newer one's stays.
                    if (m.use_quat != 0 && f.use_quat != 0) m.quat = spline::slerp(f.quat, m.quat, tt);
                });
        pair_up(out.puppets, from.puppets, [](const Puppet& p) { return std::pair{p.id, p.object}; },
                [tt](Puppet& p, const Puppet& f) {
                    lerp_all(p.pos, f.pos, tt);
                    p.quat = spline::slerp(f.quat, p.quat, tt);
                    if (p.root_tag == 1 && f.root_tag != 0) blend_root(p, f, tt);
                    if (p.pose && f.pose) p.pose = p.pose->blend(*f.pose, tt);
                });
    }

    // With a view on one side only, the newer list's state stands, whether that is a view or none.
    if (out.view && from.view) out.view = View::blend(*to.view, *from.view, tt);

    // Paired wipes mix half and half at their own progress, whatever t is.
    pair_up(out.wipes, from.wipes, [](const wipe::WipeRecord& w) { return w.layer; },
            [](wipe::WipeRecord& r, const wipe::WipeRecord& q) {
                for (std::size_t i = 0; i < wipe::kMaskSize; ++i) {
                    // Each record is first brought to its own progress, then the two are averaged.
                    // A newer mask halfway from 0 to 200 gives 100, and with 200 from the older
                    // one the result is 150.
                    const float a = r.from_mask[i] + (static_cast<float>(r.to_mask[i]) - r.from_mask[i]) * r.progress;
                    const float b = q.from_mask[i] + (static_cast<float>(q.to_mask[i]) - q.from_mask[i]) * q.progress;
                    r.mask[i] = mask_byte((b - a) * 0.5f + a);
                }
            });
    return out;
}

}  // namespace zvk_vrell::draw
