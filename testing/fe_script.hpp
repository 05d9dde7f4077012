#pragma once
// Pieces of front-end layer scripts as assembly text, for the synthetic
// front ends: natives called with arguments, event handlers, sprites and
// their placing chunks.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::fe_script {

inline constexpr std::uint32_t kPort0 = 0x80, kSelectable = 0x10;
// The flag that sizes a sprite by its SIZE chunk, not by its picture.
inline constexpr std::uint32_t kSized = 0x10000;
enum : std::uint32_t {
    Construct = 1, Destruct = 2, Selected = 3, Deselected = 4, Accept = 5, Back = 6, PreTransition = 7, PostTransition = 8, PerFrame = 10
};

// A name's hash as the assembler's number text.
inline std::string h(std::string_view name) { return fmt::format("{:#010x}", zvk_formats::flow::name_hash(name)); }

// A function that calls one native with the given argument lines, each
// leaving one word ("ADDRF 0\nINDIRI4" is the handler's object).
inline std::string native_fn(std::string_view name, std::string_view native, const std::vector<std::string>& args) {
    std::string code = fmt::format(".func {}\n    ENTER 0 {}\n", name, 4 * args.size());
    for (const std::string& a : args) code += fmt::format("    {}\n    ARGI\n", a);
    return code + fmt::format("    ADDRG @{}\n    CALLV\n    RETV\n    END\n", native);
}

// The same call as lines inside a function.
inline std::string native_call(std::string_view native, const std::vector<std::string>& args) {
    std::string code;
    for (const std::string& a : args) code += fmt::format("    {}\n    ARGI\n", a);
    return code + fmt::format("    ADDRG @{}\n    CALLV\n", native);
}

inline const std::string kSelf = "ADDRF 0\n    INDIRI4";

// The handlers every leaving screen has: it reports its transitions at once.
inline std::string transition_fns() {
    return native_fn("pre", "General_PreTransitionDone", {kSelf}) + native_fn("post", "General_ReadyToExit", {kSelf});
}

// A menu entry's selected handler "sel{k}": it keeps k in the word "chosen".
inline std::string choice_fn(int k) {
    return fmt::format(".func sel{}\n    ENTER 0 0\n    ADDRG chosen\n    CNSTI4 {}\n    ASGNI4\n    RETV\n    END\n", k, k);
}

// A float's bits as a constant word.
inline std::string float_word(float v) { return fmt::format("CNSTU4 {:#010x}", std::bit_cast<std::uint32_t>(v)); }

// How bright a menu entry that is not chosen is drawn (its alpha kept).
inline constexpr float kDimmed = 0.58f;

// "tint" (object, level): sets the object's red, green and blue to the
// level and keeps its alpha. A script with lit menu entries holds it once.
inline std::string tint_fn() {
    std::string code = ".func tint\n    ENTER 0 8\n";
    for (const char* c : {"R", "G", "B"})
        code += native_call(fmt::format("LayerObj_Set{}", c), {"ADDRF 0\n    INDIRI4", "ADDRF 4\n    INDIRI4"});
    return code + "    RETV\n    END\n";
}

// A lit menu entry's handlers "lit{k}" and "dim{k}": selected, it keeps k
// in "chosen" as `choice_fn` does and is drawn at full colour; deselected,
// it is dimmed. Its label, the layer's object of id `label`, follows it.
// With a `note`, lighting the entry also prints it among the host's notes
// (ZVK_FE_LOG shows them), for a test that drives the menu by what it says.
inline std::string lit_choice_fns(int k, std::optional<std::uint32_t> label, std::string_view note = {}) {
    const auto tinted = [&](float level) {
        // The object's word is on the stack; the level follows it.
        const std::string tint = fmt::format("    ARGI\n    {}\n    ARGI\n    ADDRG tint\n    CALLV\n", float_word(level));
        std::string code = fmt::format("    {}\n", kSelf) + tint;
        if (label)
            code += fmt::format("    {}\n    ARGI\n    CNSTI4 {}\n    ARGI\n", kSelf, *label) +
                    "    ADDRG @LayerObj_GetObject\n    CALLI\n" + tint;
        return code;
    };
    const std::string told =
        note.empty() ? std::string()
                     : fmt::format("    ADDRG note_lit{0}\n    ARGP\n    ADDRG @VRELL_Printf\n    CALLV\n", k);
    const std::string text =
        note.empty() ? std::string() : fmt::format(".lit\nnote_lit{}: .string \"{}\"\n.code\n", k, note);
    return fmt::format(".func lit{}\n    ENTER 0 8\n    ADDRG chosen\n    CNSTI4 {}\n    ASGNI4\n{}{}    RETV\n    END\n{}",
                       k, k, told, tinted(1.0f), text) +
           fmt::format(".func dim{}\n    ENTER 0 8\n{}    RETV\n    END\n", k, tinted(kDimmed));
}

inline std::string handler(std::uint32_t event, std::string_view fn) {
    return fmt::format("    .tag OVNT\n    .word {} {}\n", event, h(fn));
}

// The chunks that hand a lit entry's events to "lit{k}" and "dim{k}".
inline std::string lit_handlers(int k) {
    return handler(Selected, fmt::format("lit{}", k)) + handler(Deselected, fmt::format("dim{}", k));
}

// Sprite blend indices of the drawing.
inline constexpr std::uint32_t kCopy = 1, kAlpha = 2;

// A sprite with its picture's resource, blend index and order key (a
// higher key is drawn later).
inline std::string sprite(std::uint32_t id, std::uint32_t flags, std::string_view chunks = {},
                          std::uint32_t picture = 0, std::uint32_t blend = 0, std::uint32_t order = 0) {
    return fmt::format("    .tag SPRT\n    .word {} {} {} 0 0 0 0 0 0 0 {} {}\n{}    .word 1\n", picture, order, blend,
                       id, flags, chunks);
}

// A text object showing string `string` of the table in font `font`.
inline std::string text_run(std::uint32_t id, std::uint32_t string, std::uint32_t font, std::string_view chunks = {}) {
    return fmt::format("    .tag TEXT\n    .word {} {} 0 0 {} 0\n{}    .word 1\n", string, font, id, chunks);
}

// Chunks that place an object at (x, y) in screen units, and size it.
inline std::string placed(int x, int y) {
    return fmt::format("    .tag POSX\n    .word {}\n    .tag POSY\n    .word {}\n", x * 65536, y * 65536);
}
inline std::string sized(int w, int h) { return fmt::format("    .tag SIZE\n    .word {} {}\n", w, h); }

// A number in the layers' 16.16 fixed point, as the assembler's text.
inline std::string fixed(float v) { return fmt::format("{}", static_cast<std::int32_t>(v * 65536.0f)); }

// Chunks that place a 3-D object at (x, y, z) in world units.
inline std::string placed_at(float x, float y, float z) {
    return fmt::format("    .tag POSX\n    .word {}\n    .tag POSY\n    .word {}\n    .tag POSZ\n    .word {}\n", fixed(x),
                       fixed(y), fixed(z));
}

// A camera object at `eye` looking along `dir` with +y up, `fov` degrees
// wide, seeing from `near` to `far`.
inline std::string camera(std::uint32_t id, std::array<float, 3> eye, std::array<float, 3> dir, float fov, float near,
                          float far) {
    return fmt::format("    .tag CMRA\n    .word {} {} {} 0 {} 0 0 {} {} {} 0 0 0 0 {} 0\n", fixed(dir[0]), fixed(dir[1]),
                       fixed(dir[2]), fixed(1), fixed(fov), fixed(near), fixed(far), id) +
           placed_at(eye[0], eye[1], eye[2]) + "    .word 1\n";
}

}  // namespace zvk_testing::fe_script
