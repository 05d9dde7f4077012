#include "fuzz/seeds/seeds.hpp"
#include "testing/glb_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_glb_import() {
    namespace tg = zvk_testing::glb;
    std::vector<Seed> out;
    out.push_back(seed("sample", tg::sample_model().finish()));
    // A strip under a node tree with a cycle and a cubic spline clip.
    tg::Writer w = tg::sample_model(4, 2);
    w.doc["meshes"][0]["primitives"][0]["mode"] = 5;
    w.doc["nodes"][1]["children"] = {0, 2};
    w.doc["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
    w.doc["materials"][0]["doubleSided"] = true;
    out.push_back(seed("strip_cycle_spline", w.finish()));
    return out;
}

}  // namespace zvk_fuzz
