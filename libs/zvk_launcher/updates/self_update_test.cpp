// The installer of a release downloaded from the stand-in against a
// "SHA256SUMS" made by sha256sum, and everything that stops it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "testing/store_standin.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/updates/self_update.hpp"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using zvk_launcher::setup::Progress;
using zvk_launcher::updates::Asset;
using zvk_launcher::updates::download;
using zvk_launcher::updates::Release;
using zvk_testing::StoreStandin;

// Returns the command's standard output. A non-zero exit shows as "failed" at the end of the text,
// so comparing the whole output also checks the exit status.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        if (::pclose(p) != 0) out += "\nfailed";
    }
    return out;
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The length is the same for any fill, so two installers differ in their hash but not in their
// size. 0x7f is how an ELF file begins.
std::string installer_bytes(char fill) {
    std::string s(5000, fill);
    s[0] = '\x7f';
    return s;
}

// The served files and the host are made once and shared by the tests of this suite. Each test
// downloads into a library folder named after itself, so one test's files cannot satisfy another's
// checks.
class SelfUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        // The served files first, then the stand-in that serves them.
        const fs::path files = fs::temp_directory_path() / ("zvk-self-update-" + std::to_string(::getpid()));
        fs::create_directories(files);
        // Stored before an assertion below can return early, so that the tear-down still knows
        // which folder to remove.
        files_ = new fs::path(files);
        write(files / "Launcher.AppImage", installer_bytes('a'));
        write(files / "changed", installer_bytes('b'));
        write(files / "other.AppImage", "other");
        // sha256sum's own lines, one of them in its binary form, with CR LF
        // ends and a shorter hash the reader skips.
        const std::string text = run("cd '" + files.string() + "' && sha256sum other.AppImage && sha256sum --binary Launcher.AppImage");
        ASSERT_EQ(text.find("failed"), std::string::npos) << text;
        // A 40-digit hash under the installer's own name: `checksums` must drop it for its length.
        std::string sums = "0123456789012345678901234567890123456789  Launcher.AppImage\r\n";
        // Each LF becomes CR LF. The CR would end up in the file names if the reader did not trim
        // its lines.
        for (const char c : text) sums += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // "/changed" serves 5000 bytes of another content, and "/slow" the right bytes in a
        // trickle, so that a stop can arrive midway.
        const json routes = {
            {"/Launcher.AppImage", {{"file", (files / "Launcher.AppImage").string()}}},
            {"/changed", {{"file", (files / "changed").string()}}},
            {"/slow", {{"body", installer_bytes('a')}, {"trickle", 0.001}}},
            {"/SHA256SUMS", {{"body", sums}}},
        };
        host_ = StoreStandin::start(routes, why).release();
        ASSERT_TRUE(host_) << why;
    }
    static void TearDownTestSuite() {
        delete host_;
        if (files_) fs::remove_all(*files_);
        delete files_;
    }
    void SetUp() override {
        // If the set-up of the suite failed, this ends the test before `host_` is dereferenced.
        ASSERT_TRUE(host_);
        // Only the path is formed. The folder is not created, so a test can tell whether
        // `download` made it.
        library_ = host_->folder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = library_ / "downloads";
    }
    // A release with the installer at `path` and the checksum list.
    Release release(const std::string& path, std::uint64_t size = 5000, const std::string& name = "Launcher.AppImage") const {
        // Tests rely on the order of the assets: the installer is at index 1 and the checksum list
        // at index 2, the last. A `path` containing "://" is taken as a full link, anything else
        // as a path on the host. The 100 given for SHA256SUMS is not its real length, which does
        // no harm since `download` passes on only the installer's size.
        Release r;
        r.tag_name = "v0.2.0";
        r.assets = {{"Launcher.zsync", host_->url("/none"), 1},
                    {name, path.find("://") == std::string::npos ? host_->url(path) : path, size},
                    {"SHA256SUMS", host_->url("/SHA256SUMS"), 100}};
        return r;
    }
    // Looks under the final name and under the ".part" name beside it.
    void expect_nothing_left() const {
        EXPECT_FALSE(fs::exists(folder_ / "Launcher.AppImage"));
        EXPECT_FALSE(fs::exists(folder_ / "Launcher.AppImage.part"));
    }
    std::vector<std::string> paths_requested() const {
        std::vector<std::string> paths;
        for (const json& r : host_->requests()) paths.push_back(r["path"]);
        return paths;
    }
    static StoreStandin* host_;
    static fs::path* files_;
    fs::path library_;
    fs::path folder_;
};
StoreStandin* SelfUpdate::host_ = nullptr;
fs::path* SelfUpdate::files_ = nullptr;

TEST_F(SelfUpdate, TheListedInstallerLandsExecutableAndChecked) {
    Progress progress;
    const auto got = download(release("/Launcher.AppImage"), folder_, progress);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, folder_ / "Launcher.AppImage");
    // `run` keeps the newline that stat prints.
    EXPECT_EQ(run("stat -c %a '" + got->string() + "'"), "755\n");
    // sha256sum prints the served file's hash followed by "*Launcher.AppImage". sed puts the
    // download folder after the star, so `sha256sum -c` checks the downloaded copy against the
    // hash of the served one.
    EXPECT_EQ(run("cd '" + files_->string() + "' && sha256sum --binary Launcher.AppImage | sed 's|\\*|*" + folder_.string() +
                  "/|' | sha256sum -c"),
              folder_.string() + "/Launcher.AppImage: OK\n");
    EXPECT_EQ(progress.done.load(), 5000u);
    EXPECT_EQ(progress.total.load(), 5000u);
    EXPECT_FALSE(fs::exists(folder_ / "Launcher.AppImage.part"));
}

TEST_F(SelfUpdate, AChangedOrStoppedDownloadLeavesNothing) {
    Progress progress;
    // The served file has the listed 5000 bytes, so the size check passes and the hash alone
    // decides.
    EXPECT_EQ(download(release("/changed"), folder_, progress).error().text(),
              "Launcher.AppImage does not match its checksum: not installed");
    expect_nothing_left();
    // Without a listed size nothing may arrive.
    EXPECT_EQ(download(release("/Launcher.AppImage", 0), folder_, progress).error().text(),
              "Launcher.AppImage is larger than the file reviewed: not installed");
    expect_nothing_left();

    // The player stops it once the first bytes are in.
    Progress stopping;
    // Lets the player thread leave its loop if the download ends before a byte is counted. Without
    // it `join` would wait forever in that case.
    std::atomic<bool> ended{false};
    std::thread player([&] {
        while (stopping.done.load() == 0 && !ended) std::this_thread::yield();
        stopping.stop = true;
    });
    const auto stopped = download(release("/slow"), folder_, stopping);
    // Must be set before the join, for the reason given at its declaration.
    ended = true;
    player.join();
    EXPECT_EQ(stopped.error().text(), "stopped");
    expect_nothing_left();
}

TEST_F(SelfUpdate, OutsideNamesAndLinksAreRefusedBeforeAnyRequest) {
    // The host is shared with other tests, so the count is compared with its earlier value and not
    // with zero.
    const std::size_t before = host_->requests().size();
    Progress progress;
    // The name with a NUL needs its length, 12, spelled out, or the string would end after "a".
    // Its message also shows the control byte replaced by "?". The last two cases have a good name
    // and are refused for their link.
    const std::pair<Release, std::string> cases[] = {
        {release("/Launcher.AppImage", 5000, "../evil.AppImage"),
         "the installer's name \"../evil.AppImage\" is not a plain file name: not downloaded"},
        {release("/Launcher.AppImage", 5000, "sub/x.AppImage"),
         "the installer's name \"sub/x.AppImage\" is not a plain file name: not downloaded"},
        {release("/Launcher.AppImage", 5000, "a\\b.AppImage"),
         "the installer's name \"a\\b.AppImage\" is not a plain file name: not downloaded"},
        {release("/Launcher.AppImage", 5000, ".AppImage"),
         "the installer's name \".AppImage\" is not a plain file name: not downloaded"},
        {release("/Launcher.AppImage", 5000, std::string("a\0b.AppImage", 12)),
         "the installer's name \"a?b.AppImage\" is not a plain file name: not downloaded"},
        {release("file:///etc/hostname"), "file:///etc/hostname: only https:// links are downloaded"},
        {release("http://example.com/Launcher.AppImage"),
         "http://example.com/Launcher.AppImage: only https:// links are downloaded"},
    };
    for (const auto& [r, text] : cases) {
        const auto got = download(r, folder_, progress);
        ASSERT_FALSE(got) << text;
        EXPECT_EQ(got.error().text(), text);
    }
    // The checksum list's link is held to the same rule as the installer's.
    Release sums_elsewhere = release("/Launcher.AppImage");
    sums_elsewhere.assets[2].browser_download_url = "ftp://127.0.0.1/SHA256SUMS";
    EXPECT_EQ(download(sums_elsewhere, folder_, progress).error().text(),
              "ftp://127.0.0.1/SHA256SUMS: only https:// links are downloaded");
    EXPECT_EQ(host_->requests().size(), before) << "a refused release reached the host";
    // The folder is created only after the checks and the lookup of the hash, so a refusal leaves
    // even the parent absent.
    EXPECT_FALSE(fs::exists(library_));
}

TEST_F(SelfUpdate, AReleaseWithoutItsPiecesFails) {
    Progress progress;
    Release r = release("/Launcher.AppImage");
    // Index 1 is the installer. The "Launcher.zsync" asset that stays must not be taken for one.
    r.assets.erase(r.assets.begin() + 1);
    EXPECT_EQ(download(r, folder_, progress).error().text(), "this release has no installer for this system");
    r = release("/Launcher.AppImage");
    r.assets.pop_back();
    EXPECT_EQ(download(r, folder_, progress).error().text(), "this release has no SHA256SUMS");
    // The link leads to the right bytes, but the hash is looked up by name, so the download still
    // fails.
    r = release("/Launcher.AppImage", 5000, "Unlisted.AppImage");
    EXPECT_EQ(download(r, folder_, progress).error().text(), "SHA256SUMS does not list Unlisted.AppImage");
    r = release("/Launcher.AppImage");
    // The link passes the rule and the request itself fails. The transfer's own message comes
    // through unchanged.
    r.assets[2].browser_download_url = host_->url("/no-such-file");
    EXPECT_EQ(download(r, folder_, progress).error().text(), "The requested URL returned error: 404");
    // A file where the folder should be.
    fs::create_directories(library_);
    // `create_directories` cannot make a folder where a plain file stands. The end of the message
    // is the system's wording, so only its start is compared.
    write(folder_, "x");
    const auto blocked = download(release("/Launcher.AppImage"), folder_, progress);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().text().starts_with(folder_.string() + ": ")) << blocked.error().text();
}

TEST(Checksums, SumsLinesRead) {
    const std::string a(64, 'a');
    const std::string b = std::string(63, 'B') + "C";
    // In turn: CR LF with two blanks, two stars to strip, an empty line and a blank one, a hash of
    // 40 characters, a line of one word, a tab before a name with inner blanks, and a last line
    // without a newline. That last line lists "one" again, so its hash replaces the first.
    const auto sums = zvk_launcher::updates::checksums(
        a + "  one\r\n" + b + " **two\r\n\r\n   \n" + std::string(40, 'c') + "  three\nnoblank\n" + a +
        "\t  name with  blanks  \n" + b + "  one");
    const std::map<std::string, std::string> expected = {
        {"one", zvk_core::ascii_lower(b)}, {"two", zvk_core::ascii_lower(b)}, {"name with  blanks", a}};
    EXPECT_EQ(sums, expected);
}

TEST(DownloadFolder, TheLibrarysOrAFreshOneOfOurOwn) {
    using zvk_launcher::updates::download_folder;
    // With a library the path is only put together, so nothing is created under /lib.
    EXPECT_EQ(*download_folder(fs::path("/lib")), fs::path("/lib/downloads"));
    const auto a = download_folder(std::nullopt);
    const auto b = download_folder(std::nullopt);
    ASSERT_TRUE(a && b);
    // Each call makes its own folder, even within one process.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), fs::temp_directory_path());
    struct stat st{};
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    // Only the owner may enter the folder: this is the mode `mkdtemp` gives it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove(*a);
    fs::remove(*b);
}

}  // namespace
