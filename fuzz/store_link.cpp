// Links and request targets from outside: the link rule, share-link
// rewriting and the browser's return query.
#include "fuzz/input.hpp"
#include "zvk_launcher/account/encoding.hpp"
#include "zvk_launcher/store/links.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_launcher;
    const std::string_view text = zvk_fuzz::text_of({data, size});
    (void)store::check_link_rule(text);
    (void)store::direct(text);
    (void)store::google_drive_id(text);
    (void)account::query_value(text, "state");
    return 0;
}
