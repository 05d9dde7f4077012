// The launcher's release list from any text, with everything the news
// page and check-updates then ask of it, and a checksum list.
#include "fuzz/input.hpp"
#include "zvk_launcher/updates/release.hpp"
#include "zvk_launcher/updates/self_update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_launcher::updates;
    const std::string_view text = zvk_fuzz::text_of({data, size});
    (void)checksums(text);
    const auto releases = parse(text);
    if (!releases) return 0;
    for (const Release& r : *releases) {
        (void)r.title();
        (void)r.date();
        if (const auto a = r.installer()) (void)plain_file_name(a->name);
    }
    (void)newer(*releases, current());
    return 0;
}
