/*
 * Makes scene texts from the built-in scenes, from a constructed scene written out as RON, and
 * from short hand-written texts that leave fields to their defaults.
 */
#include <limits>
#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/scene.hpp"

namespace zvk_fuzz {

namespace {

// A scene that uses every record and variant once, with odd numbers.
zvk_hud::Scene every_record() {
    using namespace zvk_hud;
    Scene scene;
    // The second value is the largest finite float, so doubling it gives infinity.
    scene.design = {1e-5f, 3.4028235e38f};
    scene.scale = ScaleRule::Fill;
    // The quotation mark and the newline need escaping in the text form, and the colour holds a
    // negative zero.
    Param colour{"c", Value{Value::Colour{{0.1f, -0.0f, 1, 0.5f}}}, {-1, 2}, Hint{Hint::TeamColour{"t\"eam"}}, "é\n"};
    Param flag{"f", Value{Value::Flag{true}}, {0, 1}, Hint{Hint::Team{}}, ""};
    Param text{"s", Value{Value::Text{"{a}{"}}, {0, 1}, Hint{Hint::Texture{}}, ""};
    scene.params = {colour, flag, text, Param{}};
    Element number;
    number.kind = Number{"n.#", 9, "d{d}", {1, 2}, 0.25f, 1};
    // The first coordinates run 1, 0, -0: they do not ascend, and the last two compare equal.
    number.drivers = {Driver{"x", Property::Fill, {{1, 0}, {0, 1}, {-0.0f, 2}}}, Driver{}};
    Element image;
    image.kind = Image{"{s}/#", {1, 1, 0, 0}, {true, false}, 0.5f, Edge::Top, false};
    image.anchors = {{0, 0.5f}, {1, 0.5f}};
    // 4294967295 is the largest 32-bit unsigned value; adding one in that type gives 0.
    image.repeat = {"f", 4294967295u, {3, -3}};
    image.alignment = {1, 0};
    image.pivot = {0, 1};
    image.scale = {-1, 1};
    image.colour = {0, 0, 0, 0};
    image.tint = "c";
    image.opacity = 0;
    image.show_if = "!f";
    image.hidden = true;
    image.locked = true;
    image.children = {number, Element{}};
    // The list takes a copy, so a change to image after this line would not reach the scene.
    scene.elements = {image};
    return scene;
}

}  // namespace

std::vector<Seed> seeds_hud_scene() {
    std::vector<Seed> out;
    // The result is dereferenced directly, so both names must be among the built-in scenes.
    for (const char* name : {"match", "challenge"}) out.push_back(seed_text(name, *zvk_hud::built_in(name)));
    out.push_back(seed_text("every_record", every_record().to_ron().value()));
    out.push_back(seed_text("empty", "()"));
    out.push_back(seed_text("unwrapped_free",
                            "(params: [(value: Colour((1.0, 0.5, 0.0, 1.0)), hint: TeamColour(\"t\"))], "
                            "elements: [(kind: Image((texture: \"x\"))), (kind: Number((digits: 2)))])"));
    return out;
}

}  // namespace zvk_fuzz
