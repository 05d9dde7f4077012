/*
 * Answers which clip a flyer plays and how fast. One constant table gives the name by row and
 * column, a short list gives the slower clips, and both name checks compare without regard to
 * ASCII case. The flyer's code addresses the rows by number, so their order is part of the
 * contract.
 */
#include "zvk_game/flyer/clips.hpp"

#include <algorithm>
#include <array>

#include "zvk_core/text.hpp"

namespace zvk_game::flyer {

namespace {

// Columns: kind 0 variant 0, kind 0 variant 1, kind 1 variant 0, kind 1
// variant 1, kind 2.
using Row = std::array<std::string_view, 5>;

// Rows 0 to 5 are hover, fly, boost, left, right and brake, 6 and 7 the cape, 8 to 12 the hair and
// 13 to 17 the broom tail. Moving a row means changing the numbers in flyer.cpp and in is_brake.
constexpr std::array<Row, kRows> kTable{{
    {"med_na_na_hover_c", "med_na_na_hover_c_lb", "sml_na_sk_flymed_c", "sml_na_sk_flymed_c", "med_na_bt_hover_c"},
    {"med_na_na_fly_c", "med_na_na_fly_c_lb", "sml_na_sk_flymed_c", "sml_na_sk_flycrouch_c", "med_na_bt_fly_c"},
    {"med_na_na_fly_bst_c", "med_na_na_fly_bst_c_lb", "sml_na_sk_flycrouch_c", "sml_na_sk_flypose_c",
     "med_na_bt_fly_bst"},
    {"med_na_na_flyleft_c", "med_na_na_flyleft_c_lb", "sml_na_na_flyleft_c", "sml_na_na_flyleft_c",
     "med_na_bt_flyleft_c"},
    {"med_na_na_flyright_c", "med_na_na_flyright_c_lb", "sml_na_na_flyright_c", "sml_na_na_flyright_c",
     "med_na_bt_flyright_c"},
    {"med_na_kpch_brake_c", "med_na_na_slowdown_c_lb", "sml_na_sk_brake_c", "sml_na_sk_brake_c",
     "med_na_bt_brake_c"},
    {"med_na_na_cape_slow_straight", "med_na_na_cape_slow_straight", "sml_na_na_cape_slow_straight",
     "sml_na_na_cape_slow_straight", "med_na_na_cape_slow_straight"},
    {"med_na_na_cape_slow_brake", "med_na_na_cape_slow_brake", "sml_na_na_cape_slow_brake",
     "sml_na_na_cape_slow_brake", "med_na_na_cape_slow_brake"},
    {"hair_cycle", "hair_cycle", "hair_cycle", "hair_cycle", "hair_cycle"},
    {"hair_left", "hair_left", "hair_left", "hair_left", "hair_left"},
    {"hair_right", "hair_right", "hair_right", "hair_right", "hair_right"},
    {"hair_up", "hair_up", "hair_up", "hair_up", "hair_up"},
    {"hair_down", "hair_down", "hair_down", "hair_down", "hair_down"},
    {"broomtail_cycle", "broomtail_cycle", "broomtail_cycle", "broomtail_cycle", "broomtail_cycle"},
    {"broomtail_left", "broomtail_left", "broomtail_left", "broomtail_left", "broomtail_left"},
    {"broomtail_right", "broomtail_right", "broomtail_right", "broomtail_right", "broomtail_right"},
    {"broomtail_up", "broomtail_up", "broomtail_up", "broomtail_up", "broomtail_up"},
    {"broomtail_down", "broomtail_down", "broomtail_down", "broomtail_down", "broomtail_down"},
}};

struct Factor {
    std::string_view name;
    float factor;
};

// The first two names are not in kTable; they take effect when a caller passes such a clip by
// name.
constexpr Factor kFactors[] = {
    {"med_na_kpch_throw_ph_lb", 0.5f},
    {"med_na_ch_shoot_xfh_lb", 0.3f},
    {"med_na_na_cape_slow_brake", 0.3f},
    {"sml_na_na_cape_slow_brake", 0.3f},
};

}  // namespace

std::string_view clip_name(std::size_t row, std::uint8_t kind, std::uint8_t variant) {
    // Any variant other than 0 counts as 1, and it makes no difference for kinds above 1: kind 1
    // with variant 1 gives column 3, kind 2 column 4.
    const std::size_t column = kind == 0 ? (variant ? 1 : 0) : kind == 1 ? (variant ? 3 : 2) : 4;
    // A row past the end reads the last one, 17.
    return kTable[std::min(row, kRows - 1)][column];
}

float speed_factor(std::string_view name) {
    for (const Factor& f : kFactors) {
        if (zvk_core::eq_ignore_ascii_case(f.name, name)) return f.factor;
    }
    return 1.0f;
}

bool is_brake(std::string_view name) {
    // Five columns but four clips, since both columns of kind 1 hold the same name.
    const Row& brakes = kTable[5];
    return std::any_of(brakes.begin(), brakes.end(),
                       [&](std::string_view b) { return zvk_core::eq_ignore_ascii_case(b, name); });
}

}  // namespace zvk_game::flyer
