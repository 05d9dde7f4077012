#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/formotion_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/match_texts.hpp"
#include "testing/qsp_writer.hpp"
#include "zvk_formats/heightmap.hpp"

namespace zvk_testing::game_data {

namespace {

// The stadium's spline scale: spline files hold file units, which the
// match multiplies by it to get world units.
constexpr double spline_scale = 0.015;

// A closed ring of points above the pitch for the seekers to chase along,
// radius and height in world units, the points a few units apart like the
// trail's own steps.
std::vector<std::uint8_t> ring(std::string_view name, double radius, double height, int points) {
    QspSpline spline{std::string(name), {}};
    const auto file = [](double world) { return static_cast<float>(world / spline_scale); };
    for (int i = 0; i < points; ++i) {
        const double a = 2.0 * std::numbers::pi * i / points;
        const float half = static_cast<float>(a / 2);
        spline.points.push_back({{file(radius * std::cos(a)), file(height), file(radius * std::sin(a))},
                                 {0, std::sin(half), 0, std::cos(half)}});
    }
    return write_qsp({spline});
}

std::string heights(double (*at)(std::size_t row, std::size_t column)) {
    std::vector<double> numbers;
    namespace hm = zvk_formats::heightmap;
    for (std::size_t g = 0; g < hm::grids; ++g)
        for (std::size_t r = 0; r < hm::rows; ++r)
            for (std::size_t c = 0; c < hm::columns; ++c) numbers.push_back(at(r, c));
    return write_heightmap(numbers);
}

std::string description() {
    std::vector<DescRecord> records = {{"MATCH_DESCRIPTION", {{"matchtype", "Skyhoop"}}}};
    const char* roles[] = {"eKeeper", "eChaser", "eChaser", "eChaser", "eBeater", "eBeater", "eSeeker"};
    for (int team = 0; team < 2; ++team)
        for (const char* role : roles) records.push_back({"player", {{"type", role}, {"team", std::to_string(team)}}});
    for (const char* ball : {"eLobbet", "eRammet", "eRammet", "eWhisket"}) records.push_back({"ball", {{"type", ball}}});
    return write_matchdesc(records);
}

}  // namespace

void write_match(Sink& sink) {
    sink.put_text("root/CLI/autoexec.cli", "# shared defaults of every match\nLights.Enable 1\n");

    // Skill 0 to 3 of each team: only the shooting grows with it.
    const std::string db = write_formotion_db(sample_formotion_db());
    for (const char* team : {"England", "France"}) {
        for (int skill = 0; skill < 4; ++skill)
            sink.put_text(fmt::format("teams/{}/team_{}.cli", team, skill),
                          fmt::format("# {} at skill {}\nAI.ShootingSkill {}\n", team, skill, 0.4 + 0.15 * skill));
        sink.put_text(fmt::format("teams/{}/formotionDB.txt", team), db);
    }

    const std::string gfx = "stadium/england/gfx/";
    sink.put_text("stadium/england/game/match.cli", "# the stadium's own tuning\n");
    // A minute into the seeker race (the race clock counts ticks) the
    // computer seekers chase the Whisket for good, so that the race ends.
    sink.put_text(gfx + "whisket.cli", fmt::format("SeekerGame.Spline.SplineBaseScale {}\n"
                                                   "SeekerGame.AI.AlwaysChaseWhisketAfterTime 1440\n",
                                                   spline_scale));
    sink.put_text(gfx + "heightmap.csv", heights([](std::size_t r, std::size_t c) { return 0.25 * double((r + c) % 3); }));
    sink.put(gfx + "flight_a.qsp", ring("flight_a", 70, 30, 96));
    sink.put(gfx + "flight_b.qsp", ring("flight_b", 50, 20, 64));
    sink.put_text("stadium/sum_fe/gfx/heightmap.csv", heights([](std::size_t, std::size_t) { return 0.0; }));

    sink.put_text("match/skyhp/formotionDB.txt", db);
    sink.put_text("match/skyhp/matchdesc.txt", description());
}

}  // namespace zvk_testing::game_data
