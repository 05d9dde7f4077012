/*
 * Turns a formation-motion database into its text form, and builds a sample database to go with
 * it. The writer makes one pass in a fixed order: version, formotions with their waypoints nested
 * inside, then the transfer lists, which refer to formotions by name. The sample keeps those names
 * in step by creating each formotion and its list entry together.
 */
#include "testing/formotion_writer.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_testing {

namespace {

using zvk_formats::formotion::Database;
using zvk_formats::formotion::Formotion;
using zvk_formats::formotion::Waypoint;

std::string num(float v) { return zvk_core::debug(v); }

// Reads `n` floats from `v`, so a single value is passed by its address with `n` as 1.
void put_floats(std::string& out, const char* key, const float* v, int n) {
    out += fmt::format("      {} =", key);
    for (int i = 0; i < n; ++i) out += " " + num(v[i]);
    out += " ;\n";
}

}  // namespace

std::string write_formotion_db(const Database& db) {
    std::string out;
    if (db.version != 0) out += fmt::format("<VERSION = {} >\n", db.version);
    for (const Formotion& f : db.formotions) {
        out += "<FORMOTION>\n{\n";
        out += fmt::format("  name = {}\n", f.name);
        // The mask is printed as a signed number, so one with bit 31 set comes out negative.
        out += fmt::format("  flags = {}\n", static_cast<std::int32_t>(f.flags));
        out += fmt::format("  timesteps = {}\n", f.timesteps);
        out += fmt::format("  ppartner = {}\n", f.ppartner ? *f.ppartner : std::string("NULL"));
        out += fmt::format("  defend = {}\n  lpair = {}\n", f.defend, f.lpair);
        for (const Waypoint& w : f.waypoints) {
            out += "  <WAYPOINT>\n  {\n";
            put_floats(out, "time", &w.time, 1);
            put_floats(out, "pos", w.pos.data(), 3);
            put_floats(out, "vel", w.vel.data(), 3);
            put_floats(out, "heading", w.heading.data(), 3);
            out += fmt::format("      flags = {} ;\n", static_cast<std::int32_t>(w.flags));
            out += "  }\n";
        }
        out += "}\n";
    }
    for (const auto& l : db.lists) {
        // `state` holds the word without its "eFT_" prefix. NULL closes the list, so an empty one
        // reads "formotions = NULL".
        out += fmt::format("<TRANSFERLIST = eFT_{} >\n{{\n  formotions =", l.state);
        for (const auto& name : l.formotions) out += " " + name;
        out += " NULL\n}\n";
    }
    return out;
}

Database sample_formotion_db() {
    Database db;
    db.version = 3;
    for (std::size_t s = 0; s < zvk_formats::formotion::state_words.size(); ++s) {
        zvk_formats::formotion::TransferList list;
        list.state = std::string(zvk_formats::formotion::state_words[s]);
        for (int k = 0; k < 3; ++k) {
            Formotion f;
            f.name = fmt::format("{}_{}", list.state, k);
            // Flanks 1 and 2 (and both for k = 2); beater and Rammet masks
            // read the same low bits.
            f.flags = k == 2 ? 0x7u : (k == 0 ? 0x1u | 0x4u : 0x2u | 0x4u);
            if (k == 1) f.flags |= 0x20u;
            // Lengths differ by variant and by state: `k` = 1 in state 2 gives 24 + 12 + 2 = 38.
            f.timesteps = 24 + 12 * k + static_cast<std::int32_t>(s);
            f.defend = k == 2 ? 1 : 0;
            f.lpair = k;
            const float side = k == 0 ? -1.0f : 1.0f;
            const float reach = 4.0f + static_cast<float>(s % 5);
            for (int w = 0; w < 3; ++w) {
                Waypoint p;
                p.time = static_cast<float>(w + 1) / 3.0f;
                // For state 0 and `k` = 1, `side` is 1 and `reach` is 4, so the three points are
                // (2, 0, 1), (4, 0.25, -1) and (6, 0.5, -3), at times 1/3, 2/3 and 1. Only `k` = 0
                // runs to negative x.
                p.pos = {side * reach * static_cast<float>(w + 1) * 0.5f, 0.25f * static_cast<float>(w),
                         -2.0f * static_cast<float>(w) + static_cast<float>(k)};
                p.vel = {side * 0.5f, 0.0f, -0.75f};
                p.heading = {0.0f, 0.0f, side};
                p.flags = w == 1 ? 1u : 0u;
                f.waypoints.push_back(p);
            }
            // The name has to be copied into the list before the next line moves `f` away.
            list.formotions.push_back(f.name);
            db.formotions.push_back(std::move(f));
        }
        db.lists.push_back(std::move(list));
    }
    return db;
}

}  // namespace zvk_testing
