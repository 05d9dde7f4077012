/*
 * Turns one frame's input into a fixed 36-byte layout and back. `pack` and `unpack` use the same
 * hand-written offsets: the pause at 0, six input floats from 1, the flag bits at 25 and 26, the
 * pad's two floats from 27 and its bits at 35. A change to one side has to be made in the other.
 * Limits are applied on reading, so the values both machines agree on are those that come out of
 * `unpack`.
 */
#include "zvk_game/online/record.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zvk_game::online {

namespace {

void put_f32(std::uint8_t* at, double value) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double get_f32(const std::uint8_t* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{at[i]} << (8 * i);
    const double value = std::bit_cast<float>(bits);
    // The finite test has to come before the clamp, since a NaN compares false with both bounds
    // and would pass through it. 5.0 reads as 2.0, infinity as 0.
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, -record_limit, record_limit);
}

using Flag = bool zvk_sim::human::Input::*;
// An entry's index is its bit on the wire, so reordering or inserting changes the format:
// `boost_held` is bit 6, `uber_pressed` bit 14. The 16-bit word has room for one more.
constexpr Flag flags[] = {
    &zvk_sim::human::Input::action_pressed,     &zvk_sim::human::Input::action_held,
    &zvk_sim::human::Input::shoot_pressed,      &zvk_sim::human::Input::shoot_held,
    &zvk_sim::human::Input::special,            &zvk_sim::human::Input::boost_pressed,
    &zvk_sim::human::Input::boost_held,         &zvk_sim::human::Input::dodge_pressed,
    &zvk_sim::human::Input::special_pressed,    &zvk_sim::human::Input::special_held,
    &zvk_sim::human::Input::combo_left_pressed, &zvk_sim::human::Input::combo_left_held,
    &zvk_sim::human::Input::combo_right_pressed, &zvk_sim::human::Input::combo_right_held,
    &zvk_sim::human::Input::uber_pressed,
};

}  // namespace

RecordBytes pack(const Record& record) {
    RecordBytes out{};
    const zvk_sim::human::Input& in = record.input;
    out[0] = record.pause ? 1 : 0;
    put_f32(&out[1], in.stick[0]);
    put_f32(&out[5], in.stick[2]);
    put_f32(&out[9], in.stick2[0]);
    put_f32(&out[13], in.stick2[2]);
    put_f32(&out[17], in.raw[0]);
    put_f32(&out[21], in.raw[2]);
    std::uint16_t bits = 0;
    for (std::size_t i = 0; i < std::size(flags); ++i)
        if (in.*flags[i]) bits |= static_cast<std::uint16_t>(1u << i);
    // Low byte first: `shoot_held` (bit 3) with `special_pressed` (bit 8) gives 0x0108, stored as
    // 08 then 01.
    out[25] = static_cast<std::uint8_t>(bits);
    out[26] = static_cast<std::uint8_t>(bits >> 8);
    put_f32(&out[27], record.pad.stick[0]);
    put_f32(&out[31], record.pad.stick[1]);
    out[35] = static_cast<std::uint8_t>((record.pad.boost_held ? 1 : 0) | (record.pad.boost_pressed ? 2 : 0) |
                                        (record.pad.grab_held ? 4 : 0));
    return out;
}

Record unpack(std::span<const std::uint8_t> bytes) {
    Record out;
    // The offsets below are fixed, so the length has to be checked before any byte is read.
    if (bytes.size() != record_size) return out;
    const std::uint8_t* b = bytes.data();
    zvk_sim::human::Input& in = out.input;
    out.pause = b[0] == 1;
    in.stick = {get_f32(b + 1), 0, get_f32(b + 5)};
    in.stick2 = {get_f32(b + 9), 0, get_f32(b + 13)};
    in.raw = {get_f32(b + 17), 0, get_f32(b + 21)};
    const auto bits = static_cast<std::uint16_t>(b[25] | (b[26] << 8));
    for (std::size_t i = 0; i < std::size(flags); ++i) in.*flags[i] = (bits >> i) & 1u;
    out.pad.stick = {get_f32(b + 27), get_f32(b + 31)};
    out.pad.boost_held = b[35] & 1u;
    out.pad.boost_pressed = b[35] & 2u;
    out.pad.grab_held = b[35] & 4u;
    return out;
}

}  // namespace zvk_game::online
