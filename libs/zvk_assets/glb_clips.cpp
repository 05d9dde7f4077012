/*
 * Turns the animations of a glTF file into clips whose keys sit on whole frames. load_clips first
 * maps nodes to bones through the first skin's joints, then takes each animation in two passes: it
 * reads the usable channels into Pending entries while finding the clip's rate, and only then
 * converts times with frame_of and rotations with quaternion_to_euler and unwrap. A channel whose
 * node is no known bone is left out, while an accessor that cannot be read fails the whole load.
 */
#include <cmath>
#include <numbers>

#include "zvk_assets/glb.hpp"
#include "zvk_assets/glb_open.hpp"

namespace zvk_assets::glb {
namespace {

// Nearest frame, held to the 32-bit range because casting a larger double is undefined. The
// negated test also sends NaN to 0. At a rate of 30, 0.5 s is frame 15.
std::uint32_t frame_of(double t, double rate) {
    const double f = std::round(t * rate);
    if (!(f > 0)) return 0;
    if (f >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(f);
}

// A channel read whole before the clip's one rate is known.
struct Pending {
    std::uint8_t bone = 0;
    std::string path;
    std::vector<double> times;
    Values output;
    bool cubic = false;
};

}  // namespace

std::array<double, 3> quaternion_to_euler(double x, double y, double z, double w) {
    // The floor on the length turns an all-zero quaternion into zero angles instead of NaN. The
    // clamp below has a like reason: rounding can push the sine just past 1, where asin gives NaN.
    const double len = std::max(std::sqrt(x * x + y * y + z * z + w * w), 1e-12);
    x /= len;
    y /= len;
    z /= len;
    w /= len;
    const double b = std::asin(std::clamp(2 * (w * y - x * z), -1.0, 1.0));
    // With Y at a quarter turn, X and Z turn about the same axis and only their combination is
    // defined, so X takes it all and Z is 0.
    if (std::abs(std::cos(b)) < 0.000001) return {std::atan2(2 * (w * x - y * z), 1 - 2 * (x * x + z * z)), b, 0.0};
    return {std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)), b,
            std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z))};
}

// Keys go in order, each against the one already adjusted: 170 degrees followed by -170 becomes
// 170 and 190, a step of 20 instead of 340.
void unwrap(std::vector<std::array<double, 3>>& keys) {
    constexpr double pi = std::numbers::pi;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        for (int a = 0; a < 3; ++a) {
            double& angle = keys[k][a];
            const double before = keys[k - 1][a];
            if (!std::isfinite(angle) || !std::isfinite(before)) continue;  // no turn count to find
            // Whole turns at once: a huge angle must not loop for ages.
            const double diff = angle - before;
            if (diff > pi) angle -= 2 * pi * std::ceil((diff - pi) / (2 * pi));
            if (angle - before > pi) angle -= 2 * pi;
            if (angle - before < -pi) angle += 2 * pi * std::ceil((before - angle - pi) / (2 * pi));
            if (angle - before < -pi) angle += 2 * pi;
        }
    }
}

vfs::Result<std::vector<GlbClip>> load_clips(std::string_view path, const zvk_formats::skl::Skeleton& skeleton) {
    auto glb = open_glb(path);
    if (!glb) return zvk_core::fail(glb.error());
    const Json& doc = glb->json;
    const auto bones = bone_map(skeleton);
    std::map<std::uint64_t, std::uint8_t> joints;
    for (const Json& entry : list(at(at(at(doc, "skins"), std::size_t{0}), "joints"))) {
        const std::uint64_t node = unsigned_of(entry).value_or(0);
        const auto found = bones.find(name_lower(text_of(at(at(at(doc, "nodes"), node), "name"))));
        if (found == bones.end()) continue;
        // A channel's bone is 8 bits wide; higher bones cannot be animated.
        if (found->second > 255) {
            joints.erase(node);
            continue;
        }
        joints[node] = static_cast<std::uint8_t>(found->second);
    }

    std::vector<GlbClip> clips;
    for (const Json& animation : list(at(doc, "animations"))) {
        GlbClip clip;
        clip.name = text_of(at(animation, "name"));
        std::vector<Pending> pending;
        double rate = 0;
        for (const Json& channel : list(at(animation, "channels"))) {
            const Json& target = at(channel, "target");
            const auto node = unsigned_of(at(target, "node"));
            if (!node) continue;
            const auto joint = joints.find(*node);
            if (joint == joints.end()) continue;
            Pending p;
            p.bone = joint->second;
            p.path = text_of(at(target, "path"));
            const Json& sampler = at(at(animation, "samplers"), unsigned_of(at(channel, "sampler")).value_or(0));
            auto input = glb->accessor(unsigned_of(at(sampler, "input")).value_or(0));
            if (!input) return zvk_core::fail(input.error());
            auto output = glb->accessor(unsigned_of(at(sampler, "output")).value_or(0));
            if (!output) return zvk_core::fail(output.error());
            if (input->values.size() < 2) continue;
            p.times = std::move(input->values);
            p.output = std::move(*output);
            p.cubic = text_of(at(sampler, "interpolation")) == "CUBICSPLINE";
            // First times of 0 and 0.04 s give a rate of 25. The lower bound avoids a division by
            // zero when both times are equal and holds the rate to 1,000,000.
            const double spacing = std::max(p.times[1] - p.times[0], 0.000001);
            // One rate for the clip, the finest, so no two keys of a channel share a frame.
            rate = std::max(rate, std::max(std::round(1.0 / spacing), 1.0));
            pending.push_back(std::move(p));
        }
        // An animation without a usable channel still yields a clip, with length 0 and the default
        // rate, so clips match the animations in number and order.
        if (pending.empty()) {
            clips.push_back(std::move(clip));
            continue;
        }
        clip.rate = static_cast<float>(rate);
        for (Pending& p : pending) {
            zvk_formats::fas::Channel out;
            out.bone = p.bone;
            out.times.reserve(p.times.size());
            for (const double t : p.times) out.times.push_back(frame_of(t, rate));
            // Taken before the path is checked, so a channel dropped below, such as scale, still
            // counts towards the length.
            clip.length = std::max(clip.length, out.times.back());
            const std::size_t width = p.path == "translation" ? 3 : p.path == "rotation" ? 4 : 0;
            if (width == 0 || p.output.components != width) continue;
            // A cubic spline holds (in-tangent, value, out-tangent) per key.
            const std::size_t step = p.cubic ? 3 * width : width;
            const std::size_t skip = p.cubic ? width : 0;
            const auto& v = p.output.values;
            // A cubic translation has step 9 and skip 3, so its values start at 3, 12 and 21;
            // otherwise they start at 0, 3 and 6. An incomplete key at the end is not read.
            for (std::size_t at_key = skip; at_key + width <= v.size(); at_key += step) {
                if (width == 3) {
                    out.keys.push_back({v[at_key], v[at_key + 1], v[at_key + 2]});
                } else {
                    out.keys.push_back(quaternion_to_euler(v[at_key], v[at_key + 1], v[at_key + 2], v[at_key + 3]));
                }
            }
            if (width == 3) {
                clip.translations.push_back(std::move(out));
            } else {
                // Each quaternion was converted on its own, so neighbouring angles may jump by a
                // whole turn until this runs over the full list.
                unwrap(out.keys);
                clip.rotations.push_back(std::move(out));
            }
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace zvk_assets::glb
