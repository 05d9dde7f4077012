// The front end's packs: "packs/test.frontend" redraws the title in
// remastered pictures and vector fonts and lays out its screens;
// "packs/test.screens", below it, holds layouts of its own; the gameplay
// pack "packs/test.rules" sharpens every team's shooting. The profiles at
// the folder's top: "fe-packs.ron" turns the first two on and the rules
// off, "fe-rules.ron" all three on.
#include <string>
#include <vector>

#include "testing/font_fixtures.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/game_data/title_art.hpp"
#include "testing/pack_writer.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/crops/file.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_testing::game_data {
namespace {

namespace layouts = zvk_frontend::layouts;

// A PNG cut off inside its picture data: the loader refuses it.
std::vector<std::uint8_t> broken_png(const Canvas& c) {
    std::vector<std::uint8_t> bytes = canvas_png(c);
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A cup badge, its metal by `metal`: bronze, silver, gold.
Canvas badge(int metal) {
    constexpr Rgba metals[] = {{176, 110, 60, 255}, {200, 205, 215, 255}, {236, 196, 70, 255}};
    Canvas c(64, 64, {0, 0, 0, 0});
    c.disc(32, 32, 30, {30, 26, 50, 255});
    c.disc(32, 32, 26, metals[metal]);
    c.line(20, 44, 44, 20, 5, {30, 26, 50, 255});
    c.disc(44, 20, 5, {250, 250, 240, 255});
    return c;
}

// A banner ribbon along the screen's foot.
Canvas ribbon() {
    Canvas c(128, 32, {150, 24, 30, 255});
    c.rect(0, 0, 128, 3, {236, 196, 70, 255});
    c.rect(0, 29, 128, 32, {236, 196, 70, 255});
    return c;
}

layouts::ObjectLayout object(std::uint32_t id, std::string note) {
    layouts::ObjectLayout o;
    o.id = id;
    o.note = std::move(note);
    return o;
}

std::string layout_text(std::string layer, std::vector<layouts::ObjectLayout> objects,
                        std::vector<layouts::AddLayout> adds) {
    layouts::LayerLayout l;
    l.hash = zvk_formats::flow::name_hash(layer);
    l.layer = std::move(layer);
    l.objects = std::move(objects);
    l.adds = std::move(adds);
    return l.to_ron();
}

// The title's pictures four times the disc's size: the backdrop at the
// screen's 4:3, the crest the French front end shows (wider than the
// disc's, so it keeps its shape on screen), the plain crest, and the
// English one, whose file is broken.
void write_frontend_pack(Sink& sink) {
    const std::string pack = "packs/test.frontend/";
    sink.put_text(pack + "pack.ron", pack_ron({.id = "test.frontend", .name = "Remastered front end"}));
    sink.put_text(pack + "textures/textures.txt",
                  "# The title screen, redrawn at four times the disc's size.\n"
                  "backdrop.png = frontend/title/backdrop.fsh\n"
                  "crest.png = frontend/title/crest.fsh\n"
                  "crest_fr.png = frontend/title/crest_fr.fsh\n"
                  "crest_us.png = frontend/title/crest_us.fsh\n");
    sink.put(pack + "textures/backdrop.png", canvas_png(title_backdrop(256, 192, true)));
    sink.put(pack + "textures/crest.png", canvas_png(title_crest(128, 128, {230, 190, 60, 255})));
    sink.put(pack + "textures/crest_fr.png", canvas_png(title_crest(160, 128, {60, 90, 210, 255})));
    sink.put(pack + "textures/crest_us.png", broken_png(title_crest(128, 128, {200, 60, 60, 255})));
    sink.put_text(pack + "fonts.txt",
                  "# The front end's text in DejaVu.\n" +
                      font_list_text({{"title", dejavu_sans_bold()}, {"menu", dejavu_sans()}}));

    // The title without its crest, with the cup badge (its metal by the
    // picture's choice: "badge.1.png", "badge.2.png") and the moon cut out
    // of the backdrop.
    const std::string screens = pack + "screens/";
    layouts::ObjectLayout crest = object(203, "Crest");
    crest.hidden = true;
    sink.put_text(screens + "title.ron",
                  layout_text("title", {crest},
                              {{.name = "Badge", .image = "badge.png", .pos = {24, 24}, .size = {64, 64}},
                               {.name = "Moon", .image = "crop:moon", .pos = {400, 40}, .size = {64, 64}}}));
    sink.put(screens + "images/badge.png", canvas_png(badge(0)));
    sink.put(screens + "images/badge.1.png", canvas_png(badge(1)));
    sink.put(screens + "images/badge.2.png", canvas_png(badge(2)));
    zvk_frontend::crops::CropMap crops;
    crops["moon"] = {.texture = "frontend/title/backdrop.fsh",
                     .points = {{42, 8}, {54, 8}, {54, 20}, {42, 20}},
                     .outside = false};
    sink.put_text(screens + std::string(zvk_frontend::crops::kFileName), zvk_frontend::crops::to_ron(crops));
}

// Layouts below the front end's: a larger crest (which the upper pack's
// crest layout replaces whole), the ribbon along the title's foot, and the
// menu's entries drawn a little closer together.
void write_screens_pack(Sink& sink) {
    const std::string pack = "packs/test.screens/";
    sink.put_text(pack + "pack.ron", pack_ron({.id = "test.screens", .name = "Screen layouts"}));
    const std::string screens = pack + "screens/";
    layouts::ObjectLayout crest = object(203, "Crest");
    crest.scale = 1.25f;
    sink.put_text(screens + "title.ron",
                  layout_text("title", {crest},
                              {{.name = "Ribbon", .image = "ribbon.png", .pos = {192, 470}, .size = {128, 32}}}));
    sink.put(screens + "images/ribbon.png", canvas_png(ribbon()));
    layouts::ObjectLayout second = object(302, {}), third = object(303, {});
    second.offset = {0, -6};
    third.offset = {0, -12};
    sink.put_text(screens + "menu.ron", layout_text("menu", {second, third}, {}));
}

void write_rules_pack(Sink& sink) {
    const std::string pack = "packs/test.rules/";
    sink.put_text(pack + "pack.ron",
                  pack_ron({.id = "test.rules", .name = "Sharp shooters", .version = "1.2.0", .kind = "Gameplay"}));
    sink.put_text(pack + "tuning/shooting.cli", "# Every team shoots as the best do.\nAI.ShootingSkill 0.9\n");
}

}  // namespace

void write_fe_packs(Sink& sink) {
    write_frontend_pack(sink);
    write_screens_pack(sink);
    write_rules_pack(sink);
    sink.put_text("fe-packs.ron",
                  profile_ron({.packs_dir = "packs",
                               .packs = {{"test.rules", false}, {"test.frontend", true}, {"test.screens", true}}}));
    sink.put_text("fe-rules.ron",
                  profile_ron({.packs_dir = "packs",
                               .packs = {{"test.rules", true}, {"test.frontend", true}, {"test.screens", true}}}));
}

}  // namespace zvk_testing::game_data
