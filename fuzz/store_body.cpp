// Store request bodies: the depth-bounded JSON reader, then the pack
// submission checker on whatever object it gives.
#include "fuzz/input.hpp"
#include "zvk_store/http/json_body.hpp"
#include "zvk_store/submission.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zvk_store::Settings settings;
    auto body = zvk_store::http::read_json(zvk_fuzz::text_of({data, size}), settings.max_depth);
    if (!body) return 0;
    auto checked = zvk_store::check_submission(*body, settings);
    if (checked) (void)zvk_store::allowed_link(checked->url);
    return 0;
}
