/*
 * Builds small in-memory models that more than one seed file serialises: a helper turns vertices
 * and an index strip into a draw, and the two model functions wrap such draws in a group beside
 * one texture.
 */
#pragma once
// Models for the .fpm and model-loading seeds: plain and skinned draws with
// palettes and morph runs.
#include "testing/fpm_writer.hpp"

namespace zvk_fuzz {

// The same format goes into the draw and into encode, so the vertex bytes agree with it; changing
// the format of a finished draw would break that.
inline zvk_testing::fpm::Draw fpm_draw(std::uint32_t format, std::vector<zvk_testing::fpm::Vertex> vs,
                                       std::vector<std::uint16_t> strip) {
    zvk_testing::fpm::Draw d;
    d.format = format;
    d.vertices = zvk_testing::fpm::encode(format, vs);
    d.strip = std::move(strip);
    return d;
}

inline zvk_testing::fpm::Model fpm_skinned() {
    namespace wf = zvk_testing::fpm;
    std::vector<wf::Vertex> vs(3);
    vs[1].position = {1, 0, 0};
    vs[2].position = {0, 1, 0};
    for (auto& v : vs) v.normal = {0, 0, 1};
    // Slot 1 is the last index of the two-entry palette set below.
    vs[1].slot = 1;
    vs[2].slot = 1;
    wf::Draw d = fpm_draw(0x10000112, vs, {0, 1, 2});
    d.palette = std::vector<std::uint8_t>{0, 1};
    wf::MorphSlot slot;
    slot.runs.push_back({wf::run_header(2, 0, 36, 1), {{1, 1, 0}}});
    d.morphs = wf::MorphBlock{0, {slot}};
    wf::Model m;
    m.textures.push_back({"wood", 0, 0});
    m.groups.push_back({{{{d}, 0}}});
    return m;
}

inline zvk_testing::fpm::Model fpm_plain() {
    namespace wf = zvk_testing::fpm;
    std::vector<wf::Vertex> vs(4);
    vs[1].position = {1, 0, 0};
    vs[2].position = {0, 1, 0};
    vs[3].position = {1, 1, 0};
    wf::Model m;
    m.textures.push_back({"seats", 0, 1u << 17});
    // The second strip runs backwards over the same vertices and leaves vertex 0 unused.
    m.groups.push_back({{{{fpm_draw(0x102, vs, {0, 1, 2, 3})}, 0}, {{fpm_draw(0x102, vs, {3, 2, 1})}, 1}}});
    return m;
}

}  // namespace zvk_fuzz
