/*
 * Gives three texts: a release list in JSON, a list of checksums, and a run of open brackets that
 * nothing closes.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_release_list() {
    // The list mixes a full release with one whose name is null and a draft with no name. The sums
    // pair a line of 64 digits, ended by CR LF, with one of 40.
    return text_seeds({
        {"list", R"([{"tag_name":"v0.2.0","name":"Spring","body":"## New","published_at":"2025-03-01T10:00:00Z",)"
                 R"("prerelease":false,"draft":false,"assets":[{"name":"Launcher.AppImage",)"
                 R"("browser_download_url":"https://x/a","size":10},{"name":"SHA256SUMS","browser_download_url":"https://x/s"}]},)"
                 R"({"tag_name":"nightly","name":null,"prerelease":true},{"tag_name":"v9.0.0","draft":true}])"},
        {"sums", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef *Launcher.AppImage\r\n"
                 "0123456789abcdef0123456789abcdef01234567  short\n"},
        {"deep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["},
    });
}

}  // namespace zvk_fuzz
