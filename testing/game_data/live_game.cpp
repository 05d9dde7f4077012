// What the live game plays on the synthetic data: the exhibition's cup
// movie of ten seconds at the disc's 25 pictures a second, on the disc
// and, made by the system's ffmpeg, in HD in the front-end pack.
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "testing/game_data/areas.hpp"
#include "testing/game_data/cup_movie.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/mp4_fixture.hpp"
#include "testing/tqi_writer.hpp"

namespace zvk_testing::game_data {
namespace {

// The canvas in the disc movie's 4:2:0 planes, with the studio-range
// BT.601 colours that its decoder turns back.
tqi::Planes planes_of(const Canvas& c) {
    tqi::Planes p;
    p.width = static_cast<std::size_t>(c.width);
    p.height = static_cast<std::size_t>(c.height);
    p.y.resize(p.width * p.height);
    p.u.resize(p.width / 2 * (p.height / 2));
    p.v.resize(p.u.size());
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l)); };
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const Rgba& px = c.pixels[i];
        p.y[i] = byte(16 + 0.257f * px[0] + 0.504f * px[1] + 0.098f * px[2]);
    }
    for (std::size_t y = 0; y < p.height / 2; ++y)
        for (std::size_t x = 0; x < p.width / 2; ++x) {
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const Rgba& px = c.pixels[(2 * y + k / 2) * p.width + 2 * x + k % 2];
                r += px[0] / 4.0f, g += px[1] / 4.0f, b += px[2] / 4.0f;
            }
            p.u[y * (p.width / 2) + x] = byte(128 - 0.148f * r - 0.291f * g + 0.439f * b);
            p.v[y * (p.width / 2) + x] = byte(128 + 0.439f * r - 0.368f * g - 0.071f * b);
        }
    return p;
}

}  // namespace

void write_live_game(Sink& sink) {
    CupMovie movie(192, 144);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (unsigned i = 0; i < kCupPictures; ++i)
        pictures.push_back(tqi::encode(planes_of(movie.picture(i)), {80, false, {}}).bytes);
    sink.put("movies/cup.tgq", tqi::movie(pictures));
}

zvk_core::Result<bool, std::string> write_pack_movie(const std::filesystem::path& root) {
    if (!mp4::available()) return false;
    const std::filesystem::path folder = root / "packs/test.frontend/movies";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return tl::unexpected(folder.string() + ": " + ec.message());
    mp4::Options o;
    o.width = 1280;
    o.height = 720;
    o.fps = kCupPicturesPerSecond;
    o.seconds = static_cast<double>(kCupPictures) / kCupPicturesPerSecond;
    // A rising fanfare of four notes, its last one held and fading.
    o.sound_source =
        "aevalsrc=exprs='0.3*sin(2*PI*t*if(lt(t,0.6),392,if(lt(t,1.2),523,if(lt(t,1.8),659,784))))"
        "*exp(-0.25*max(t-1.8,0))':s=44100:d=10";
    // Written beside its name and renamed once whole.
    const std::filesystem::path part = folder / "cup.part.mp4", whole = folder / "cup.mp4";
    CupMovie movie(static_cast<int>(o.width), static_cast<int>(o.height));
    if (auto failed = mp4::make_from_pictures(part, o, [&](unsigned index) {
            const Canvas& c = movie.picture(index);
            return std::span(reinterpret_cast<const std::uint8_t*>(c.pixels.data()), c.pixels.size() * sizeof(Rgba));
        })) {
        std::filesystem::remove(part, ec);
        return tl::unexpected(whole.string() + ": " + *failed);
    }
    std::filesystem::rename(part, whole, ec);
    if (ec) return tl::unexpected(whole.string() + ": " + ec.message());
    return true;
}

}  // namespace zvk_testing::game_data
