// The link rule and the share-link rewriting.
#include <gtest/gtest.h>

#include "zvk_core/text.hpp"
#include "zvk_launcher/account/encoding.hpp"
#include "zvk_launcher/store/links.hpp"

namespace {
using namespace zvk_launcher::store;

TEST(Links, OnlyHttpsOrALocalTestServerIsDownloaded) {
    const struct {
        const char* link;
        bool allowed;
    } cases[] = {
        {"https://x", true},
        {"https://files.example/p.zvkpack", true},
        {"http://localhost:8080/p", true},
        {"http://127.0.0.1/p", true},
        {"http://127.0.0.1:9/p", true},
        {"HTTPS://x", false},
        {"http://localhost", false},
        {"http://127.0.0.1:80@elsewhere/x", false},
        {"http://localhost:80@elsewhere/x", false},
        {"http://localhost.evil/x", false},
        {"http://localhost/@x", true},
        {"http://example.com/p", false},
        {"ftp://x", false},
        {"file:///etc/hostname", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto r = check_link_rule(c.link);
        EXPECT_EQ(r.has_value(), c.allowed) << c.link;
        if (!r) {
            // The link is quoted as given, so the empty one yields a message that starts with the
            // colon.
            EXPECT_EQ(r.error().text(), std::string(c.link) + ": only https:// links are downloaded");
        }
    }
}

TEST(Links, ShareLinksOfTheThreeServicesGiveTheFile) {
    const std::string short_link = "https://1drv.ms/u/s!AbCdEf?e=x1";
    // The whole link is encoded, scheme and query included, not just its path.
    const std::string encoded = zvk_launcher::account::b64url(zvk_core::as_bytes(short_link));
    const std::string drive_id = "1AbCdEfGhIjKlMnOpQrS";  // 20 letters and digits
    // Besides the rewritten forms, these pin what stays unchanged: a "download=1" already present,
    // a Drive id of only 9 digits, one with "!" in it despite a good "id=" in the query, a
    // OneDrive link over plain http, and a host that merely ends in "sharepoint.com". The
    // upper-case OneDrive host is recognised, yet encoded in its original case.
    const struct {
        std::string link, direct;
    } cases[] = {
        {short_link, "https://api.onedrive.com/v1.0/shares/u!" + encoded + "/root/content"},
        {"https://ONEDRIVE.live.com/?cid=1", "https://api.onedrive.com/v1.0/shares/u!" +
                                                 zvk_launcher::account::b64url(zvk_core::as_bytes(std::string_view(
                                                     "https://ONEDRIVE.live.com/?cid=1"))) +
                                                 "/root/content"},
        {"https://team.sharepoint.com/:u:/g/file", "https://team.sharepoint.com/:u:/g/file?download=1"},
        {"https://team.sharepoint.com/:u:/g/file?e=abc", "https://team.sharepoint.com/:u:/g/file?e=abc&download=1"},
        {"https://team.sharepoint.com/f?download=1&e=a", "https://team.sharepoint.com/f?download=1&e=a"},
        {"https://drive.google.com/file/d/" + drive_id + "/view?usp=sharing",
         "https://drive.usercontent.google.com/download?id=" + drive_id + "&export=download&confirm=t"},
        {"https://drive.google.com/file/d/123456789/view", "https://drive.google.com/file/d/123456789/view"},
        {"https://drive.google.com/open?usp=x&id=abcdefghijkl",
         "https://drive.usercontent.google.com/download?id=abcdefghijkl&export=download&confirm=t"},
        {"https://drive.google.com/file/d/bad!id!here/view?id=abcdefghijkl",
         "https://drive.google.com/file/d/bad!id!here/view?id=abcdefghijkl"},
        {"http://1drv.ms/u/s!x", "http://1drv.ms/u/s!x"},
        {"https://example.com/p.zvkpack", "https://example.com/p.zvkpack"},
        {"https://evil-sharepoint.com/x", "https://evil-sharepoint.com/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(direct(c.link), c.direct) << c.link;
    // The encoded text goes into a URL path, so it must come without "=" padding.
    EXPECT_EQ(encoded.find('='), std::string::npos);
}

TEST(Links, GoogleDriveIdsAreFoundInThePathOrElseTheQuery) {
    EXPECT_EQ(google_drive_id("https://drive.google.com/file/d/abc_DEF-123/edit#x"), "abc_DEF-123");
    // Ten characters is the shortest id accepted, and the second marker ends it.
    EXPECT_EQ(google_drive_id("x/file/d/abcdefghij/file/d/zzzzzzzzzz"), "abcdefghij");
    // A query value is not cut at "#", so "#frag" stays in the candidate and its "#" rules it out.
    // In the path form above, the id has already ended at the slash.
    EXPECT_EQ(google_drive_id("https://drive.google.com/uc?export=download&id=abcdefghij#frag"), std::nullopt);
    EXPECT_EQ(google_drive_id("https://drive.google.com/uc?export=download&id=abcdefghijk"), "abcdefghijk");
    EXPECT_EQ(google_drive_id("https://drive.google.com/uc?xid=abcdefghijk"), std::nullopt);
    // "short" has 5 characters. The path was chosen, so the good id in the query is not tried.
    EXPECT_EQ(google_drive_id("https://drive.google.com/file/d/short/view?id=abcdefghijkl"), std::nullopt);
    // Neither the marker nor a query is there, so a long enough path segment alone does not count
    // as an id.
    EXPECT_EQ(google_drive_id("https://drive.google.com/abcdefghijkl"), std::nullopt);
}

}  // namespace
