/*
 * Gives RON texts: one mixed value written both pretty and compact, the default settings, a pack
 * manifest, and a text typed by hand.
 */
#include "fuzz/seeds/seeds.hpp"
#include "ron/value.hpp"
#include "ron/write.hpp"
#include "testing/pack_writer.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_ron() {
    using ron::Value;
    // The unsigned number is 2147483648, one more than a signed 32-bit integer holds, and the
    // map's key has a newline and quotes that the writer must escape.
    const Value tricky = Value::record("Mixed", {
        {"list", Value::list({Value::of_int(-3), Value::of_uint(1u << 31), Value::of_f64(2.5), Value::of_f32(0.1f)})},
        {"map", Value::map({{Value::of_string("k\n\"q\""), Value::some(Value::of_char(U'\u00e9'))}})},
        {"tuple", Value::tuple({Value::of_bool(true), Value::none(), Value::of_ident("Variant")}, "Pair")},
    });
    std::vector<Seed> out;
    // A failed write just leaves this seed out; the others are still made.
    if (auto t = ron::write_pretty(tricky)) out.push_back(seed_text("pretty", *t));
    if (auto t = ron::write_compact(tricky)) out.push_back(seed_text("compact", *t));
    out.push_back(seed_text("settings", zvk_settings::Settings{}.to_text()));
    out.push_back(seed_text("pack", zvk_testing::pack_ron({.id = "a.b", .requires_ = {"c >=1.0"}})));
    // Typed by hand for forms not asked of the writers above: an extension, a nested comment, hex,
    // a digit separator and a raw string.
    out.push_back(seed_text("extensions", "#![enable(implicit_some)]\n/* a /* nested */ comment */\n"
                                          "(x: 0x1F, y: 1_000, z: inf, r: r#\"raw\"#, n: NaN)\n"));
    return out;
}

}  // namespace zvk_fuzz
