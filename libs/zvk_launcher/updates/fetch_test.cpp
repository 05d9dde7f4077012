// Checked downloads from the stand-in playing an author's file host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/store_standin.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"
#include "zvk_launcher/updates/fetch.hpp"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using zvk_launcher::setup::Progress;
using zvk_launcher::updates::fetch_checked;
using zvk_launcher::updates::Limits;
using zvk_testing::StoreStandin;

// Repeats a to z, so a body of any length can be rebuilt for comparison and a shorter one is the
// start of a longer one.
std::string bytes_of(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// Uses the downloader's own hash type, so these tests prove the comparison of digests, not the
// algorithm.
std::string sha_of(const std::string& s) {
    return zvk_launcher::setup::hex(zvk_launcher::setup::Sha256::of(zvk_core::as_bytes(s)));
}

class Fetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        // Started before the main host, because the "/away" route below needs its address.
        elsewhere_ = StoreStandin::start({{"/", {{"body", "x"}}}}, why, "127.0.0.2").release();
        ASSERT_TRUE(elsewhere_) << why;
        // The routes differ in one trait each: "/f1000" declares no length, "/stall" promises 1000
        // bytes but sends ten and then holds, and "/late" delays its answer.
        const json routes = {
            {"/page", {{"body", "<html></html>"}, {"content_type", "TEXT/HTML; charset=utf-8"}}},
            {"/plain-html", {{"body", "<html>"}, {"content_type", "text/html"}}},
            {"/octets", {{"body", bytes_of(1000)}, {"content_type", "application/octet-stream"}}},
            {"/f1001", {{"body", bytes_of(1001)}}},
            {"/f999", {{"body", bytes_of(999)}}},
            {"/f1000", {{"body", bytes_of(1000)}, {"length", false}}},
            {"/missing", {{"status", 404}, {"body", "no"}}},
            {"/away", {{"redirect", elsewhere_->url("/")}}},
            {"/to-file", {{"redirect", "file:///etc/hostname"}}},
            {"/hop", {{"redirect", "/f1000"}}},
            {"/stall", {{"body", "0123456789"}, {"length", 1000}, {"hold", 30}}},
            {"/drip", {{"body", bytes_of(30)}, {"trickle", 1.0}}},
            {"/late", {{"body", "x"}, {"delay", 30}}},
            {"/steady", {{"body", bytes_of(20000)}, {"trickle", 0.0002}}},
        };
        host_ = StoreStandin::start(routes, why).release();
        ASSERT_TRUE(host_) << why;
    }
    static void TearDownTestSuite() {
        delete host_;
        delete elsewhere_;
    }
    void SetUp() override {
        ASSERT_TRUE(host_);
        // A folder for each test, so the same file name "f" can be used throughout without one
        // test seeing another's leftovers.
        folder_ = host_->folder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
    }
    fs::path target() const { return folder_ / "f"; }
    // Neither the target nor its temporary file is left.
    void expect_nothing_left() const {
        // `symlink_status` does not follow links, so a dangling link counts as left behind; a
        // plain `exists` on the path would miss it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(target())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "f.part")));
    }
    static StoreStandin* host_;
    static StoreStandin* elsewhere_;
    fs::path folder_;
};
StoreStandin* Fetch::host_ = nullptr;
StoreStandin* Fetch::elsewhere_ = nullptr;

TEST_F(Fetch, RefusalsLeaveNothingBehind) {
    const std::string web_page =
        "f: the link gave a web page, not the file (is it shared with anyone who has the link? Google Drive also "
        "refuses a file downloaded too often, for a day)";
    // The sizes stand on both sides of the limit: 1001 bytes are refused while reading, 999 after
    // the end. The two checksum rows use a full-length wrong digest and the right digest without
    // its first digit, so that a partial match is refused too.
    const struct {
        const char* path;
        std::optional<std::uint64_t> size;
        std::optional<std::string> sha;
        std::string error;
    } cases[] = {
        {"/page", std::nullopt, std::nullopt, web_page},
        {"/plain-html", std::nullopt, std::nullopt, web_page},
        {"/f1001", 1000, std::nullopt, "f is larger than the file reviewed: not installed"},
        {"/f999", 1000, std::nullopt, "f is 999 bytes, not the 1000 expected: not installed"},
        {"/f1000", 1000, std::string(64, '0'), "f does not match its checksum: not installed"},
        {"/f1000", 1000, sha_of(bytes_of(1000)).substr(1), "f does not match its checksum: not installed"},
        {"/missing", std::nullopt, std::nullopt, "The requested URL returned error: 404"},
        {"/to-file", std::nullopt, std::nullopt, "a redirect to file:///etc/hostname is not followed"},
    };
    for (const auto& c : cases) {
        Progress progress;
        const auto r = fetch_checked(host_->url(c.path), target(), c.size, c.sha, progress);
        ASSERT_FALSE(r) << c.path;
        // The whole text is compared, since it is what the user gets to read; it starts with the
        // target's file name, "f".
        EXPECT_EQ(r.error().text(), c.error) << c.path;
        expect_nothing_left();
    }
}

TEST_F(Fetch, AMatchingFileIsRenamedIntoPlace) {
    const std::string body = bytes_of(1000);
    std::string upper = sha_of(body);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Progress progress;
    // Covers two things at once: a redirect within the same host is followed, and an upper-case
    // checksum matches the lower-case digest.
    const auto r = fetch_checked(host_->url("/hop"), target(), 1000, upper, progress);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->sha256, sha_of(body));
    EXPECT_EQ(r->size, 1000u);
    EXPECT_EQ(zvk_testing::text_of(target()), body);
    EXPECT_FALSE(fs::exists(folder_ / "f.part"));
    // "/f1000" declares no length, so this total can only come from the expected size.
    EXPECT_EQ(progress.total.load(), 1000u);
    EXPECT_EQ(progress.done.load(), 1000u);

    Progress unsized;
    // The target exists from the first download, so this also shows that a finished file replaces
    // an older one.
    const auto octets = fetch_checked(host_->url("/f1000"), target(), std::nullopt, std::nullopt, unsized);
    ASSERT_TRUE(octets) << octets.error().text();
    EXPECT_EQ(unsized.total.load(), 0u);  // no size expected, none declared
    EXPECT_EQ(unsized.done.load(), 1000u);
    Progress declared;
    ASSERT_TRUE(fetch_checked(host_->url("/octets"), target(), std::nullopt, std::nullopt, declared));
    // With no expected size, the length declared by the host fills the total.
    EXPECT_EQ(declared.total.load(), 1000u);
}

TEST_F(Fetch, APlantedLinkAtThePartFileIsNeverWrittenThrough) {
    const fs::path victim = folder_ / "victim";
    std::ofstream(victim) << "keep";
    // One path for each stage: refused at the head, refused by status, too short at the end, and
    // accepted.
    for (const char* path : {"/page", "/missing", "/f999", "/f1000"}) {
        // Planted anew in each round. This call throws if the name is still taken, so the round
        // before must have cleared it.
        fs::create_symlink(victim, folder_ / "f.part");
        Progress progress;
        const auto r = fetch_checked(host_->url(path), target(), 1000, std::nullopt, progress);
        // Just "/f1000" has the 1000 bytes asked for.
        EXPECT_EQ(r.has_value(), std::string(path) == "/f1000") << path;
        EXPECT_EQ(zvk_testing::text_of(victim), "keep");
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "f.part")));
        // In the successful round this shows that a new file was renamed into place and not the
        // planted link.
        EXPECT_FALSE(fs::is_symlink(target()));
    }
}

TEST_F(Fetch, ARedirectToAnotherHostOverHttpIsRefused) {
    Progress progress;
    const auto r = fetch_checked(host_->url("/away"), target(), std::nullopt, std::nullopt, progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "a redirect to " + elsewhere_->url("/") + " is not followed");
    // The error text alone would not prove it: the other host must not have been contacted at all.
    EXPECT_TRUE(elsewhere_->requests().empty());
    expect_nothing_left();
}

TEST_F(Fetch, StopEndsAStalledDownloadAtOnce) {
    Progress progress;
    std::optional<std::chrono::steady_clock::time_point> stopped_at;
    std::thread stopper([&] {
        while (progress.done.load() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped_at = std::chrono::steady_clock::now();
        progress.stop.store(true);
    });
    const auto r = fetch_checked(host_->url("/stall"), target(), std::nullopt, std::nullopt, progress);
    const auto ended = std::chrono::steady_clock::now();
    // Joined before the first assertion, because an early return with a running thread would end
    // the test program. It also makes `stopped_at` ready to read.
    stopper.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "stopped");
    ASSERT_TRUE(stopped_at);
    // Two seconds leaves room for a busy machine, yet is far below the 30 for which the host holds
    // the connection.
    EXPECT_LT(ended - *stopped_at, std::chrono::seconds(2));
    expect_nothing_left();
}

TEST_F(Fetch, ASlowOrEndlessHostIsCutOff) {
    Limits slow;
    // The whole body of "/drip" is 30 bytes, so it cannot reach the default 1024 in this window.
    // The window is shortened to keep the test quick.
    slow.slow_window = std::chrono::seconds(2);
    Progress progress;
    const auto r = fetch_checked(host_->url("/drip"), target(), std::nullopt, std::nullopt, progress, slow);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("Operation too slow.")) << r.error().text();
    expect_nothing_left();

    // Fast enough for the speed limit, but longer than a download without
    // an expected size may take.
    Limits short_total;
    // No expected size is passed below; with one, this limit would not be applied.
    short_total.unsized = std::chrono::seconds(1);
    Progress steady;
    const auto endless = fetch_checked(host_->url("/steady"), target(), std::nullopt, std::nullopt, steady, short_total);
    ASSERT_FALSE(endless);
    EXPECT_TRUE(endless.error().text().starts_with("Operation timed out")) << endless.error().text();
    expect_nothing_left();

    Limits quick;
    // "/late" delays for 30, so the limit on the answer's head must act first; the message gives
    // the one second as 1000 ms.
    quick.head = std::chrono::seconds(1);
    Progress late;
    const auto silent = fetch_checked(host_->url("/late"), target(), std::nullopt, std::nullopt, late, quick);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().text(), "no answer within 1000 ms");
    expect_nothing_left();

    Limits small;
    // Without an expected size or a declared length, the count of received bytes is what enforces
    // this cap: the 1000-byte body passes 500 and is refused.
    small.max_bytes = 500;
    Progress capped;
    const auto big = fetch_checked(host_->url("/f1000"), target(), std::nullopt, std::nullopt, capped, small);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), "f is larger than 500 bytes: not downloaded");
    expect_nothing_left();
}

}  // namespace
