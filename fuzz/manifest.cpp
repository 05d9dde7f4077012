// Pack manifests ("pack.ron"): parse, check, write back and read again.
#include "fuzz/input.hpp"
#include "zvk_packs/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto manifest = zvk_packs::Manifest::parse(zvk_fuzz::text_of({data, size}));
    if (!manifest) return 0;
    (void)manifest->validate();
    (void)manifest->fits_engine();
    (void)zvk_packs::Manifest::parse(manifest->to_text());
    return 0;
}
