// Store installs and submission checks against the real store program,
// with the authors' files served by the stand-in.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/store/http_client.hpp"
#include "testing/store/store_fixture.hpp"
#include "testing/store/submission_body.hpp"
#include "testing/store_standin.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/setup/sha256.hpp"
#include "zvk_launcher/store/catalogue.hpp"
#include "zvk_launcher/store/install.hpp"
#include "zvk_packs/archive.hpp"

namespace {
namespace fs = std::filesystem;
using namespace zvk_launcher::store;
using zvk_launcher::setup::Progress;
using zvk_testing::StoreFixture;
using zvk_testing::StoreStandin;

// Two lower-case digits for each byte, zero-padded, so the 32 bytes of a digest always give 64
// characters.
std::string sha256_of(const fs::path& file) {
    const auto bytes = zvk_core::read_file(file).value();
    const auto digest = zvk_launcher::setup::Sha256::of(bytes);
    std::string hex;
    for (const std::uint8_t b : digest) hex += fmt::format("{:02x}", b);
    return hex;
}

// A pack archive of `id` whose manifest says `version`, with one file the
// remaster does not read.
fs::path archive_of(const fs::path& folder, const std::string& id, const std::string& version,
                    const std::string& notes = "first notes") {
    // The notes are part of the name, so two archives of the same id and version can lie side by
    // side in one folder. The "c.d" pack needs that: it is built once with the first notes and
    // once with others.
    const std::string name = id + "-" + version + "-" + notes;
    const fs::path pack = zvk_testing::write_pack(folder / name, {.id = id, .version = version});
    zvk_testing::write_file(pack, "notes.txt", notes);
    const fs::path out = folder / (name + ".zvkpack");
    auto built = zvk_packs::archive::build(pack, out);
    EXPECT_TRUE(built) << built.error().text();
    return out;
}

// Counts direct entries only, a subfolder as one. A folder that does not exist sets `ec` and gives
// 0, so a count of 0 means "empty or never made".
std::size_t files_in(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// One store and one file host serve the whole suite, because starting them and getting three
// listings approved is done once. Tests share these and the listings through static pointers, and
// keep their own downloads and packs in a folder of their own.
class StoreInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        bool skipped = false;
        // Ownership passes to the static pointer until TearDownTestSuite. On failure the pointer
        // is null and the reason is kept in `why_`, which SetUp turns into a failure of each test.
        store_ = StoreFixture::start(ZVK_STORE_PROGRAM, {}, why, skipped).release();
        if (!store_) {
            why_ = new std::string(why);
            return;
        }
        const fs::path files = store_->folder() / "files";
        fs::create_directories(files);
        const fs::path good = archive_of(files, "g.h", "1.0.0");
        // The manifest says 1.0.1 while the listing made below says 1.0.0. That difference is what
        // the manifest comparison has to catch.
        const fs::path wrong = archive_of(files, "a.b", "1.0.1");
        const fs::path changed = files / "changed.zvkpack";
        // Served under a neutral name, so that the file behind the route can be replaced later
        // without touching the route.
        fs::copy_file(archive_of(files, "c.d", "1.0.0"), changed);
        const nlohmann::json routes = {
            {"/good.zvkpack", {{"file", good.string()}}},
            {"/wrong.zvkpack", {{"file", wrong.string()}}},
            {"/changed.zvkpack", {{"file", changed.string()}}},
        };
        host_ = StoreStandin::start(routes, why).release();
        if (!host_) {
            why_ = new std::string(why);
            return;
        }
        // Listed as reviewed: the good file, the wrong version's file under
        // 1.0.0, and a file its author changes after the review.
        const struct {
            std::string id, name, path;
            fs::path file;
        } listings[] = {
            {"g.h", "Install Good", "/good.zvkpack", good},
            {"a.b", "Install Wrong", "/wrong.zvkpack", wrong},
            {"c.d", "Install Changed", "/changed.zvkpack", changed},
        };
        listed_ = new std::vector<Listed>();
        for (const auto& l : listings) {
            zvk_testing::SubmissionFacts facts;
            facts.id = l.id;
            facts.version = "1.0.0";
            facts.name = l.name;
            facts.url = host_->url(l.path);
            // Size and checksum come from the file that is really served. The wrong-version file
            // therefore passes the download check and can fail only on its manifest.
            facts.size = fs::file_size(l.file);
            facts.sha256 = sha256_of(l.file);
            auto r = zvk_testing::http_send("POST", store_->url("/listings"), store_->player.token,
                                            zvk_testing::submission_body(facts));
            if (r.status != 201) {
                why_ = new std::string("submission: " + r.body);
                return;
            }
            const auto number = r.json().value("listing", std::uint64_t{0});
            // Submitted with the player's token but approved with the reviewer's; the listing is
            // looked up only after the approval.
            auto d = zvk_testing::http_send("POST", store_->url(fmt::format("/review/{}", number)),
                                            store_->reviewer.token, {{"decision", "approve"}, {"note", ""}});
            if (d.status != 204) {
                why_ = new std::string("approval: " + d.body);
                return;
            }
            auto page = browse(store_->base(), {.text = l.name});
            // The search goes by name, so the number is compared too, to be sure that the first
            // hit is the listing just approved.
            if (!page || page->packs.empty() || page->packs.front().listing != number) {
                why_ = new std::string("the listing of " + l.name + " is not found");
                return;
            }
            listed_->push_back(page->packs.front());
        }
        // The author puts another file of the same size behind the reviewed link.
        fs::remove(changed);
        // "other notes" has 11 characters, as "first notes" has, which is meant to keep the
        // archive's size the same while its bytes differ.
        fs::copy_file(archive_of(files, "c.d", "1.0.0", "other notes"), changed);
        // With another size the download could fail for its size, and the checksum test would
        // prove nothing. The changed file was listed last, so back() is its listing.
        if (fs::file_size(changed) != listed_->back().size) why_ = new std::string("the changed file's size differs");
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also fits a setup that stopped halfway.
        delete host_;
        delete store_;
        delete listed_;
        delete why_;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null store
        // or host.
        ASSERT_FALSE(why_) << *why_;
        // Named after the running test, so the file counts of one test do not see what another
        // left behind.
        dir_ = store_->folder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    // Neither this folder nor packs() is created by the fixture, which lets a test show that a
    // refused target creates nothing.
    fs::path downloads() const { return dir_ / "downloads"; }
    fs::path packs() const { return dir_ / "packs"; }
    // In the order of the setup: 0 is the good file, 1 the wrong version, 2 the file changed after
    // its approval.
    static const Listed& listed(std::size_t k) { return (*listed_)[k]; }

    static StoreFixture* store_;
    static StoreStandin* host_;
    static std::vector<Listed>* listed_;
    static std::string* why_;
    fs::path dir_;
    // GoogleTest makes a new fixture object for each test, so the progress starts fresh each time.
    Progress progress_;
};
StoreFixture* StoreInstall::store_ = nullptr;
StoreStandin* StoreInstall::host_ = nullptr;
std::vector<Listed>* StoreInstall::listed_ = nullptr;
std::string* StoreInstall::why_ = nullptr;

TEST_F(StoreInstall, AListingWithoutAProperChecksumOrLinkIsNeverFetched) {
    // The host is shared by the suite and may have served other tests already, so the count is
    // compared with this value and not with 0.
    const auto before = host_->requests().size();
    // The first four have an allowed link and a bad checksum: 63 digits, a "g" in the last place,
    // 65 digits, none at all. The last has 64 valid digits, so only its link can be the cause.
    const struct {
        std::string sha256, url, text;
    } cases[] = {
        {std::string(63, 'a'), host_->url("/good.zvkpack"), "the store's listing has no proper checksum"},
        {std::string(63, 'a') + "g", host_->url("/good.zvkpack"), "the store's listing has no proper checksum"},
        {std::string(65, 'a'), host_->url("/good.zvkpack"), "the store's listing has no proper checksum"},
        {"", host_->url("/good.zvkpack"), "the store's listing has no proper checksum"},
        {std::string(64, 'A'), "http://example.com/p", "http://example.com/p: only https:// links are downloaded"},
    };
    for (const auto& c : cases) {
        const Target target{"a.b", "1.0.0", c.url, c.sha256, 7, 100};
        auto got = install_target(target, downloads(), packs(), progress_);
        ASSERT_FALSE(got) << c.sha256;
        EXPECT_EQ(got.error().text(), c.text);
    }
    EXPECT_EQ(host_->requests().size(), before);
    // Both checks come before make_folder, so even the download folder must be missing.
    EXPECT_FALSE(fs::exists(downloads()));
    EXPECT_FALSE(fs::exists(packs()));
}

TEST_F(StoreInstall, AGoodListingLeavesThePackAndNoDownload) {
    const Target target = Target::of(listed(0));
    EXPECT_EQ(target.url, host_->url("/good.zvkpack"));
    auto pack = install_target(target, downloads(), packs(), progress_);
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(pack->dir, packs() / "g.h");
    EXPECT_EQ(pack->manifest.version, "1.0.0");
    EXPECT_TRUE(fs::exists(packs() / "g.h/notes.txt"));
    // The single entry is the pack's own folder; nothing else may be left beside it.
    EXPECT_EQ(files_in(packs()), 1u);
    EXPECT_EQ(files_in(downloads()), 0u);
    // After a complete download the progress stands at the size the store recorded.
    EXPECT_EQ(progress_.done.load(), target.size);
}

TEST_F(StoreInstall, AnotherPackInTheFileIsNotInstalled) {
    auto got = install_target(Target::of(listed(1)), downloads(), packs(), progress_);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "the file is a.b 1.0.1, not the listed a.b 1.0.0: not installed");
    EXPECT_EQ(files_in(downloads()), 0u);  // no store-N.zvkpack, no .part
    EXPECT_FALSE(fs::exists(packs() / "a.b"));
}

TEST_F(StoreInstall, AFileChangedAfterReviewFailsItsChecksum) {
    auto got = install_target(Target::of(listed(2)), downloads(), packs(), progress_);
    ASSERT_FALSE(got);
    // Only the end of the message is compared. The size still matches the listing, so the checksum
    // is what has to refuse the file.
    EXPECT_TRUE(got.error().text().ends_with("does not match its checksum: not installed")) << got.error().text();
    EXPECT_EQ(files_in(downloads()), 0u);
    EXPECT_FALSE(fs::exists(packs() / "c.d"));
}

// The name and the listed flag are given apart from the listing, so one real listing can stand for
// several items in different states.
CollectionItem item_of(const Listed& l, const std::string& name, bool listed) {
    CollectionItem i;
    i.enabled = false;
    i.listing = l.listing;
    i.id = l.id;
    i.name = name;
    i.version = l.version;
    i.url = l.url;
    i.sha256 = l.sha256;
    i.size = l.size;
    i.listed = listed;
    return i;
}

TEST_F(StoreInstall, ACollectionInstallsWhatIsListedAndNotCurrent) {
    Collection c;
    // "Gone" points at the changed file, whose download would fail its checksum, so the call can
    // succeed only if that item is skipped. "Have" and "New" share one listing.
    c.items = {item_of(listed(2), "Gone", false), item_of(listed(0), "Have", true), item_of(listed(0), "New", true)};
    // With an id of its own, "Have" can be current at 1.0.0 while "New", still "g.h", is looked up
    // separately in the installed versions.
    c.items[1].id = "x.y";
    // "1.0" is not "1.0.0": compared as texts, so "New" is installed.
    auto got = install_collection(c, {{"x.y", "1.0.0"}, {"g.h", "1.0"}}, downloads(), packs(), progress_);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->unlisted, std::vector<std::string>{"Gone"});
    EXPECT_EQ(got->current, std::vector<std::string>{"Have"});
    EXPECT_EQ(got->installed, std::vector<std::string>{"New"});
    EXPECT_EQ(got->listings, std::vector<std::uint64_t>{listed(0).listing});
    EXPECT_EQ(progress_.stage_text(), "New (3 of 3)");
    EXPECT_TRUE(fs::exists(packs() / "g.h/pack.ron"));

    // The second item fails: the first stays installed.
    fs::remove_all(packs());
    // The packs folder was just cleared, so the pack.ron found at the end can only come from
    // "First". The error names "Second", so "Third" is not reached.
    c.items = {item_of(listed(0), "First", true), item_of(listed(1), "Second", true), item_of(listed(0), "Third", true)};
    auto failed = install_collection(c, {}, downloads(), packs(), progress_);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "Second: the file is a.b 1.0.1, not the listed a.b 1.0.0: not installed");
    EXPECT_TRUE(fs::exists(packs() / "g.h/pack.ron"));
}

TEST_F(StoreInstall, ASubmissionCheckKeepsTheDownloadAndRemovesTheTestFolder) {
    const fs::path review = dir_ / "review";
    const Listed& l = listed(0);
    // A leftover of an earlier check, planted where the test folder goes. If it were not cleared
    // first, stale/x.txt could turn up in the findings.
    zvk_testing::write_file(review / fmt::format("review-{}", l.listing), "stale/x.txt", "old");
    auto checked = check_submission(Target::of(l), review, progress_);
    ASSERT_TRUE(checked) << checked.error().text();
    EXPECT_EQ(checked->file, review / fmt::format("review-{}.zvkpack", l.listing));
    EXPECT_TRUE(fs::exists(checked->file));
    EXPECT_FALSE(fs::exists(review / fmt::format("review-{}", l.listing)));
    EXPECT_EQ(checked->manifest.id, "g.h");
    EXPECT_EQ(checked->contents, "nothing the remaster reads");
    // Just one finding, for the notes.txt that archive_of puts into each pack, and none for the
    // planted file.
    ASSERT_EQ(checked->findings.size(), 1u);
    EXPECT_EQ(checked->findings[0].text, "notes.txt: not a part the remaster reads (it is left alone)");

    auto wrong = check_submission(Target::of(listed(1)), review, progress_);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "the file is a.b 1.0.1, not the submitted a.b 1.0.0");
}

TEST(StoreContents, SlotsAreCountedByTheirFirstPartInByteOrder) {
    EXPECT_EQ(contents_of({"textures/a.png", "textures/b.png", "models/x.glb"}), "1 models, 2 textures");
    // "Z" is 0x5A and "a" is 0x61, so capitals sort first. "a/b/c" and "a/d" make 2 for "a", and
    // "top" is its own group.
    EXPECT_EQ(contents_of({"top", "a/b/c", "Z/y", "a/d"}), "1 Z, 2 a, 1 top");
    EXPECT_EQ(contents_of({}), "nothing the remaster reads");
}

}  // namespace
