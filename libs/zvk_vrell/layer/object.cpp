/*
 * Converts object kinds between four-character tags, one-byte codes and printable names, and keeps
 * floats in the 32-bit value slots by their bit patterns. An entry's position in either table is
 * the kind's code, so both tables must keep the order of the constants in Kind.
 */
#include <bit>

#include <fmt/format.h>

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::layer {

namespace {

constexpr std::string_view kTags[] = {"NULL", "BMNU", "SPRT", "TEXT", "CMRA", "MODL",
                                      "PUPT", "ASPT", "PTCL", "KHHC", "SLDR", "PMNU"};
constexpr std::string_view kNames[] = {"Null",           "Menu",      "Sprite", "Text",   "Camera", "Model",
                                       "Puppet",         "AnimatedSprite", "Particles", "Card", "Slider", "PageMenu"};

}  // namespace

std::uint8_t Kind::from_tag(std::string_view tag) {
    for (std::size_t k = 0; k < std::size(kTags); ++k) {
        if (kTags[k] == tag) return static_cast<std::uint8_t>(k);
    }
    // The whole tag has to match, case included; a tag of another length also ends here.
    return None;
}

std::uint8_t Kind::from_tag(std::span<const std::uint8_t> tag) {
    return from_tag(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

std::string Kind::name(std::uint8_t code) {
    if (code < std::size(kNames)) return std::string(kNames[code]);
    return std::to_string(code);
}

std::string Kind::pair(std::uint32_t value, std::uint8_t code) { return fmt::format("({}, {})", value, name(code)); }

// A missing slot gives 0.0f, as its bits read as 0.
float Object::slot_f32(std::uint16_t n) const { return std::bit_cast<float>(slot(n)); }
void Object::set_slot_f32(std::uint16_t n, float v) { set_slot(n, std::bit_cast<std::uint32_t>(v)); }

}  // namespace zvk_vrell::layer
