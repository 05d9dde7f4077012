// Profiles ("profile.ron") read from a file, then written back as text.
#include "fuzz/input.hpp"
#include "zvk_packs/profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = zvk_fuzz::put(zvk_fuzz::fresh_scratch() / "profile.ron", {data, size});
    auto profile = zvk_packs::Profile::read(path);
    if (profile) (void)profile->to_text();
    return 0;
}
