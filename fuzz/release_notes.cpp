// A release's notes from any text: its blocks, and one line's plain text.
#include "fuzz/input.hpp"
#include "zvk_launcher/updates/notes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_launcher::updates;
    const std::string_view text = zvk_fuzz::text_of({data, size});
    (void)notes(text);
    (void)inline_text(text);
    return 0;
}
