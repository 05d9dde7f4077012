// A pack's shader list ("shaders.ron" of its shaders folder).
#include "fuzz/input.hpp"
#include "zvk_packs/shader_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader takes a folder, so the input must be on disk as shaders.ron before the call.
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put(dir / "shaders.ron", {data, size});
    auto list = zvk_packs::ShaderList::read(dir);
    if (!list) return 0;
    (void)list->to_text();
    // Slots are asked for too, since they are worked out from the entries read.
    for (const auto& m : list->materials) (void)m.slot();
    for (const auto& p : list->post) (void)p.slot("fuzz");
    return 0;
}
