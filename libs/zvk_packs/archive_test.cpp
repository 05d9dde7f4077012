#include "zvk_packs/archive.hpp"

#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_packs/profile.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_packs::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using zvk_testing::TempDir;
using zvk_testing::write_file;

using zvk_testing::run_command;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::vector<std::uint8_t> bytes_of(const fs::path& p) { return zvk_core::read_file(p).value(); }

std::string text_of(const fs::path& p) {
    const auto b = bytes_of(p);
    return std::string(b.begin(), b.end());
}

// A small pack of every kind of file the build treats differently.
fs::path demo_pack(const TempDir& dir, const std::string& version = "1.0.0") {
    const fs::path pack = zvk_testing::write_pack(dir.path() / "demo", {.id = "demo.pack", .version = version});
    write_file(pack, "Icon.PNG", std::string(300, 'p'));
    write_file(pack, "notes.txt", std::string(300, 'n'));
    write_file(pack, "LICENSE", std::string(300, 'l'));
    write_file(pack, "a/x.txt", "inside a");
    write_file(pack, "a.txt", "beside a");
    write_file(pack, "movies/intro.mp4", "movie");
    write_file(pack, ".DS_Store", "hidden");
    write_file(pack, ".git/config", "hidden");
    write_file(pack, "textures/textures.txt", "# none\n");
    return pack;
}

std::vector<std::string> zipinfo_lines(const fs::path& archive) {
    const auto r = run_command("zipinfo " + quoted(archive));
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < r.output.size()) {
        std::size_t end = r.output.find('\n', start);
        if (end == std::string::npos) end = r.output.size();
        const std::string line = r.output.substr(start, end - start);
        if (line.starts_with("-")) lines.push_back(line);  // one per entry
        start = end + 1;
    }
    return lines;
}

TEST(Archive, BuildIsReproducibleAndTestsClean) {
    TempDir dir;
    const fs::path pack = demo_pack(dir);
    auto first = build(pack, dir.path() / "one.zvkpack");
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->archive, dir.path() / "one.zvkpack");
    EXPECT_EQ(first->warnings, (std::vector<std::string>{"a: not a part the remaster reads (it is left alone)",
                                                         "a.txt: not a part the remaster reads (it is left alone)",
                                                         "notes.txt: not a part the remaster reads (it is left alone)"}));
    EXPECT_FALSE(fs::exists(dir.path() / "one.zvkpack.part"));
    // The archive gets the modes of any new file, not a private temporary's.
    const fs::path plain = write_file(dir.path(), "plain", "x");
    EXPECT_EQ(fs::status(first->archive).permissions(), fs::status(plain).permissions());

    // New modification times must not reach the archive.
    for (const char* f : {"Icon.PNG", "notes.txt", "pack.ron"})
        fs::last_write_time(pack / f, fs::file_time_type::clock::now() - std::chrono::hours(1000));
    auto second = build(pack, dir.path() / "two.zvkpack");
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(bytes_of(first->archive), bytes_of(second->archive));

    const auto test = run_command("unzip -t " + quoted(first->archive));
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_THAT(test.output, HasSubstr("No errors detected"));
}

TEST(Archive, EntriesAreSortedStoredOrDeflatedAndDatedNineteenEighty) {
    TempDir dir;
    const fs::path pack = demo_pack(dir);
    auto built = build(pack, dir.path() / "demo.zvkpack");
    ASSERT_TRUE(built) << built.error().text();

    std::vector<std::string> names;
    for (const std::string& line : zipinfo_lines(built->archive)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        names.push_back(name);
        EXPECT_THAT(line, HasSubstr(" 80-Jan-01 00:00 ")) << line;
        const bool stored = name == "Icon.PNG" || name == "movies/intro.mp4";
        EXPECT_THAT(line, HasSubstr(stored ? " stor " : " defN ")) << line;
    }
    // Part by part: the folder a's files before a.txt; hidden names left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Icon.PNG", "LICENSE", "a/x.txt", "a.txt", "movies/intro.mp4",
                                               "notes.txt", "pack.ron", "textures/textures.txt"}));
}

TEST(Archive, BuildIntoThePackFolderLeavesItsOwnArchiveOut) {
    TempDir dir;
    const fs::path pack = demo_pack(dir);
    write_file(pack, "old.zvkpack", "another archive is packed like any file");
    auto first = build(pack, pack);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->archive, pack / "demo.pack-1.0.0.zvkpack");
    auto second = build(pack, pack);
    ASSERT_TRUE(second) << second.error().text();
    std::string listing;
    for (const std::string& line : zipinfo_lines(second->archive))
        listing += line.substr(line.rfind(' ') + 1) + "\n";
    EXPECT_THAT(listing, HasSubstr("old.zvkpack\n"));
    EXPECT_THAT(listing, ::testing::Not(HasSubstr("demo.pack-1.0.0")));
    EXPECT_EQ(bytes_of(first->archive), bytes_of(second->archive));
}

TEST(Archive, AFolderReachedThroughLinksIsPackedUnderEveryPath) {
    TempDir dir;
    const fs::path pack = demo_pack(dir);
    write_file(pack, "m/f.txt", "f");
    // Before and after the real folder in any listing order; "up" closes a loop.
    fs::create_directory_symlink(pack / "m", pack / "l");
    fs::create_directory_symlink(pack / "m", pack / "n");
    fs::create_directory_symlink(pack, pack / "m" / "up");
    auto built = build(pack, dir.path());
    ASSERT_TRUE(built) << built.error().text();
    std::vector<std::string> linked;
    for (const std::string& line : zipinfo_lines(built->archive)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (name.find("f.txt") != std::string::npos || name.find("up/") != std::string::npos) linked.push_back(name);
    }
    EXPECT_EQ(linked, (std::vector<std::string>{"l/f.txt", "m/f.txt", "n/f.txt"}));
}

TEST(Archive, ErrorFindingsRefuseTheBuild) {
    TempDir dir;
    const fs::path pack = zvk_testing::write_pack(dir.path() / "bad", {.id = "bad.pack"});
    write_file(pack, "textures/a.png", "p");
    write_file(pack, "scripts/x.lua", "x");
    auto built = build(pack, dir.path());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().text(),
              "scripts/ is reserved for scripted mechanics, which this version cannot run\n"
              "textures/ without textures.txt (the list of what each PNG replaces)");
    EXPECT_FALSE(fs::exists(dir.path() / "bad.pack-1.0.0.zvkpack"));
    EXPECT_FALSE(fs::exists(dir.path() / "bad.pack-1.0.0.zvkpack.part"));

    auto no_pack = build(dir.path() / "nothing", dir.path());
    ASSERT_FALSE(no_pack);
    EXPECT_EQ(no_pack.error().text().rfind((dir.path() / "nothing/pack.ron").string() + ": ", 0), 0u);
}

// Writes archives with Python's zipfile, one per (name, body); each body is
// lines of Python that use `z`, the open archive. One interpreter for all.
std::vector<fs::path> python_zips(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& zips) {
    std::string script = "import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n";
    std::vector<fs::path> out;
    for (const auto& [name, body] : zips) {
        out.push_back(dir.path() / name);
        script += "z = zipfile.ZipFile(" + zvk_core::debug_str(out.back().string()) + ", 'w')\n" + body + "z.close()\n";
    }
    const fs::path file = write_file(dir.path(), "make_zips.py", script);
    const auto r = run_command("python3 " + quoted(file));
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
}

fs::path python_zip(const TempDir& dir, const std::string& name, const std::string& body) {
    return python_zips(dir, {{name, body}}).front();
}

const std::string good_manifest = "z.writestr('pack.ron', 'Pack(id: \"demo.pack\", name: \"Demo\", version: \"2.0.0\")')\n";

TEST(Archive, HostileArchivesAreRefusedAndLeaveNothingBehind) {
    TempDir dir;
    const fs::path packs = dir.path() / "packs";
    // An installed version that a refused archive must leave untouched.
    zvk_testing::write_pack(packs / "demo.pack", {.id = "demo.pack"});
    write_file(packs / "demo.pack", "keep.txt", "old");

    struct Case {
        const char* name;
        std::string body;
        std::string reason;  // after "{archive}: "
    };
    const Case cases[] = {
        {"up.zip", good_manifest + "z.writestr('../evil.txt', 'x')\n", "../evil.txt points outside the pack"},
        {"deep.zip", good_manifest + "z.writestr('a/../../evil.txt', 'x')\n", "a/../../evil.txt points outside the pack"},
        {"rooted.zip", good_manifest + "z.writestr('/../evil.txt', 'x')\n", "/../evil.txt points outside the pack"},
        {"drive.zip", good_manifest + "z.writestr('C:\\\\..\\\\evil.txt', 'x')\n", "C:\\..\\evil.txt points outside the pack"},
        {"back.zip", good_manifest + "z.writestr('x/../pack.ron', 'Pack(id: \"x.y\", name: \"X\", version: \"1.0.0\")')\n",
         "x/../pack.ron is in the archive twice"},
        {"link.zip",
         good_manifest + "i = zipfile.ZipInfo('textures/a.png')\n"
                         "i.create_system = 3\n"
                         "i.external_attr = (0o120777 << 16)\n"
                         "z.writestr(i, '/etc/passwd')\n",
         "textures/a.png is a link, which a pack cannot hold"},
        {"twice.zip",
         good_manifest + "z.writestr('pack.ron', 'Pack(id: \"demo.pack\", name: \"Swapped\", version: \"9.0.0\")')\n",
         "pack.ron is in the archive twice"},
        {"dotted.zip", good_manifest + "z.writestr('./pack.ron', 'Pack(id: \"x.y\", name: \"X\", version: \"1.0.0\")')\n",
         "./pack.ron is in the archive twice"},
    };
    std::vector<std::pair<std::string, std::string>> zips;
    for (const Case& c : cases)
        zips.emplace_back(c.name, c.body);
    const std::vector<fs::path> archives = python_zips(dir, zips);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const fs::path& archive = archives[k];
        auto installed = install(archive, packs);
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error().text(), archive.string() + ": " + c.reason) << c.name;
        EXPECT_FALSE(fs::exists(packs / ".demo.pack.installing")) << c.name;
        EXPECT_EQ(text_of(packs / "demo.pack/keep.txt"), "old") << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "evil.txt")) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/evil.txt")) << c.name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(packs), fs::directory_iterator()), 1);
}

// Sets the uncompressed size that both headers of every entry named
// `name` declare.
const std::string declare_size = R"(
def declare(path, name, size):
    data = bytearray(open(path, 'rb').read())
    for sig, at in ((b'PK\x01\x02', 24), (b'PK\x03\x04', 22)):
        k = data.find(sig)
        while k >= 0:
            name_at = k + (46 if sig == b'PK\x01\x02' else 30)
            n = int.from_bytes(data[k + (28 if sig == b'PK\x01\x02' else 26):][:2], 'little')
            if bytes(data[name_at:name_at + n]).decode().startswith(name):
                data[k + at:k + at + 4] = size.to_bytes(4, 'little')
            k = data.find(sig, k + 4)
    open(path, 'wb').write(bytes(data))
)";

TEST(Archive, ArchivesBeyondTheBoundsAreRefusedBeforeUnpacking) {
    TempDir dir;
    const fs::path packs = dir.path() / "packs";
    const std::string many = (dir.path() / "many.zip").string();
    const std::string bomb = (dir.path() / "bomb.zip").string();
    const std::string huge = (dir.path() / "huge.zip").string();
    const std::string big_manifest = (dir.path() / "big_manifest.zip").string();
    const std::string script = "import zipfile\n" + declare_size +
                               "z = zipfile.ZipFile(" + zvk_core::debug_str(many) + ", 'w')\n" + good_manifest +
                               "for k in range(200000): z.writestr('e/%d' % k, '')\n"
                               "z.close()\n"
                               "z = zipfile.ZipFile(" + zvk_core::debug_str(bomb) + ", 'w', zipfile.ZIP_DEFLATED)\n" +
                               good_manifest + "z.writestr('textures/big.txt', 'a' * 1000000)\nz.close()\n"
                               "declare(" + zvk_core::debug_str(bomb) + ", 'textures/big.txt', 10)\n"
                               "z = zipfile.ZipFile(" + zvk_core::debug_str(huge) + ", 'w')\n" + good_manifest +
                               "for k in range(5): z.writestr('h/%d' % k, '')\nz.close()\n"
                               "declare(" + zvk_core::debug_str(huge) + ", 'h/', 0xfffffff0)\n"
                               "z = zipfile.ZipFile(" + zvk_core::debug_str(big_manifest) + ", 'w')\n" + good_manifest +
                               "z.close()\n"
                               "declare(" + zvk_core::debug_str(big_manifest) + ", 'pack.ron', 0xfffffff0)\n";
    const auto r = run_command("python3 " + quoted(write_file(dir.path(), "make.py", script)));
    ASSERT_EQ(r.status, 0) << r.output;

    const std::pair<std::string, std::string> cases[] = {
        {many, "200001 entries, more than the 100000 a pack may hold"},
        {bomb, "textures/big.txt unpacks to more than its declared size"},
        {huge, "its entries unpack to more than 16 GiB in all"},
        {big_manifest, "pack.ron is larger than 1048576 bytes"},
    };
    for (const auto& [archive, reason] : cases) {
        auto installed = install(archive, packs);
        ASSERT_FALSE(installed) << archive;
        EXPECT_EQ(installed.error().text(), archive + ": " + reason);
        EXPECT_FALSE(fs::exists(packs / ".demo.pack.installing")) << archive;
        EXPECT_FALSE(fs::exists(packs / "demo.pack")) << archive;
    }
    // Reading the manifest alone, as the launcher does of a download, is bounded too.
    auto big = manifest(big_manifest);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), big_manifest + ": pack.ron is larger than 1048576 bytes");

    // A normal archive still installs, and tests clean with unzip.
    auto built = build(demo_pack(dir), dir.path() / "good.zvkpack");
    ASSERT_TRUE(built) << built.error().text();
    EXPECT_EQ(run_command("unzip -tq " + quoted(built->archive)).status, 0);
    auto installed = install(built->archive, packs);
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_EQ(text_of(packs / "demo.pack/a/x.txt"), "inside a");
}

TEST(Archive, ManifestReadsTheFileWithoutInstalling) {
    TempDir dir;
    auto built = build(demo_pack(dir, "1.2.3"), dir.path() / "demo.zvkpack");
    ASSERT_TRUE(built) << built.error().text();
    auto read_back = manifest(built->archive);
    ASSERT_TRUE(read_back) << read_back.error().text();
    EXPECT_EQ(read_back->id, "demo.pack");
    EXPECT_EQ(read_back->version, "1.2.3");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // demo, the archive

    const fs::path missing = dir.path() / "missing.zvkpack";
    EXPECT_EQ(manifest(missing).error().text(), missing.string() + ": No such file or directory");
    const fs::path junk = write_file(dir.path(), "junk.zvkpack", "not a zip");
    EXPECT_EQ(manifest(junk).error().text().rfind(junk.string() + ": ", 0), 0u);
    const fs::path bare = python_zip(dir, "bare.zip", "z.writestr('a.txt', 'x')\n");
    EXPECT_EQ(manifest(bare).error().text(), bare.string() + ": no pack.ron at the top");
}

TEST(Archive, NamesThatStayInsideThePackAreInstalledWhereTheyLead) {
    TempDir dir;
    const fs::path archive = python_zip(dir, "inside.zip",
                                        good_manifest + "z.writestr('/textures/a.png', 'a')\n"
                                                        "z.writestr('textures/../notes.txt', 'n')\n"
                                                        "z.writestr('C:\\\\docs\\\\b.txt', 'b')\n"
                                                        "z.writestr('//x/./y/../z.txt', 'z')\n");
    auto installed = install(archive, dir.path() / "packs");
    ASSERT_TRUE(installed) << installed.error().text();
    const fs::path p = dir.path() / "packs/demo.pack";
    EXPECT_EQ(text_of(p / "textures/a.png"), "a");
    EXPECT_EQ(text_of(p / "notes.txt"), "n");
    EXPECT_EQ(text_of(p / "docs/b.txt"), "b");
    EXPECT_EQ(text_of(p / "x/z.txt"), "z");
    EXPECT_FALSE(fs::exists(p / "textures/notes.txt"));
}

TEST(Archive, ModesOfEntriesAreNotRestored) {
    TempDir dir;
    const fs::path archive = python_zip(dir, "modes.zip",
                                        good_manifest + "i = zipfile.ZipInfo('disc/run.sh')\n"
                                                        "i.create_system = 3\n"
                                                        "i.external_attr = (0o106777 << 16)\n"
                                                        "z.writestr(i, 'echo')\n");
    auto installed = install(archive, dir.path() / "packs");
    ASSERT_TRUE(installed) << installed.error().text();
    const auto perms = fs::status(dir.path() / "packs/demo.pack/disc/run.sh").permissions();
    using P = fs::perms;
    EXPECT_EQ(perms & (P::owner_exec | P::group_exec | P::others_exec | P::set_uid | P::set_gid), P::none);
    EXPECT_EQ(installed->manifest.version, "2.0.0");
}

TEST(Archive, InstallOfANewerVersionReplacesTheFolderWhole) {
    TempDir dir;
    const fs::path packs = dir.path() / "library/packs";
    const fs::path pack = demo_pack(dir);
    auto v1 = build(pack, dir.path());
    ASSERT_TRUE(v1) << v1.error().text();
    auto first = install(v1->archive, packs);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->dir, packs / "demo.pack");
    EXPECT_EQ(text_of(packs / "demo.pack/a/x.txt"), "inside a");
    EXPECT_FALSE(fs::exists(packs / "demo.pack/.DS_Store"));

    fs::remove_all(pack);
    const fs::path newer = zvk_testing::write_pack(dir.path() / "demo", {.id = "demo.pack", .version = "1.1.0"});
    write_file(newer, "LICENSE", "new");
    auto v2 = build(newer, dir.path());
    ASSERT_TRUE(v2) << v2.error().text();
    EXPECT_EQ(v2->archive.filename(), "demo.pack-1.1.0.zvkpack");
    // A leftover of an interrupted install is cleared first.
    write_file(packs, ".demo.pack.installing/stale.txt", "x");
    auto second = install(v2->archive, packs);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(second->manifest.version, "1.1.0");
    EXPECT_EQ(text_of(packs / "demo.pack/LICENSE"), "new");
    EXPECT_FALSE(fs::exists(packs / "demo.pack/a"));
    EXPECT_FALSE(fs::exists(packs / "demo.pack/notes.txt"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(packs))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"demo.pack"});
}

TEST(Archive, ReadNeedsAValidManifestAtTheTop) {
    TempDir dir;
    const auto archives = python_zips(
        dir, {{"nested.zip", "z.writestr('demo/pack.ron', 'Pack()')\n"},
              {"nodot.zip", "z.writestr('pack.ron', 'Pack(id: \"nodot\", name: \"N\", version: \"1.0.0\")')\n"
                            "z.writestr('a.txt', 'x')\n"}});
    const fs::path& nested = archives[0];
    auto zip = Zip::open(nested);
    ASSERT_TRUE(zip) << zip.error().text();
    auto manifest = read(*zip, nested);
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().text(), nested.string() + ": no pack.ron at the top");

    const fs::path& no_dot = archives[1];
    auto installed = install(no_dot, dir.path() / "packs");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text().rfind(no_dot.string() + ": id \"nodot\"", 0), 0u) << installed.error().text();
    EXPECT_FALSE(fs::exists(dir.path() / "packs"));  // nothing unpacked, not even the folder

    auto missing = Zip::open(dir.path() / "missing.zvkpack");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), (dir.path() / "missing.zvkpack").string() + ": No such file or directory");
    const fs::path junk = write_file(dir.path(), "junk.zvkpack", "not a zip archive at all");
    auto not_zip = install(junk, dir.path() / "packs");
    ASSERT_FALSE(not_zip);
    EXPECT_EQ(not_zip.error().text().rfind(junk.string() + ": ", 0), 0u);
}

TEST(Archive, DamagedDataFailsItsChecksum) {
    TempDir dir;
    const fs::path pack = demo_pack(dir);
    auto built = build(pack, dir.path());
    ASSERT_TRUE(built) << built.error().text();
    // The movie is stored, so its bytes lie in the archive as they are.
    std::string bytes = text_of(built->archive);
    const std::size_t at = bytes.find("movie", bytes.find("movies/intro.mp4") + 16);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'M';
    std::ofstream(built->archive, std::ios::binary) << bytes;
    auto installed = install(built->archive, dir.path() / "packs");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text().rfind((dir.path() / "packs/.demo.pack.installing/movies/intro.mp4").string() + ": ", 0),
              0u)
        << installed.error().text();
    EXPECT_FALSE(fs::exists(dir.path() / "packs/.demo.pack.installing"));
    EXPECT_FALSE(fs::exists(dir.path() / "packs/demo.pack"));
}

TEST(Archive, SafePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"pack.ron", "pack.ron"},
        {"a\\b/c.png", "a/b/c.png"},
        {"./a//b", "a/b"},
        {"textures/", "textures"},
        {"", ""},
        {"/textures/a.png", "textures/a.png"},
        {"\\a", "a"},
        {"textures/../pack.ron", "pack.ron"},
        {"a/b/../../c", "c"},
        {"a/..", ""},
        {"C:/a", "a"},
        {"c:\\a\\..\\b", "b"},
        {"C:a", "a"},
        {"1:a", "1:a"},  // no drive: a plain name
        {"a/C:/b", "a/C:/b"},
    };
    for (const auto& [name, path] : cases) {
        const auto safe = safe_path(name);
        ASSERT_TRUE(safe) << name;
        EXPECT_EQ(safe->generic_string(), path) << name;
    }
    for (const char* name : {"..", "../a", "a/../../b", "/../a", "C:/../a", "C:..", "a/..\\..", "./.."})
        EXPECT_FALSE(safe_path(name)) << name;
    EXPECT_FALSE(safe_path(std::string_view("a\0b", 3)));
}

// The version the pack stack finds in `packs` at its start, once there
// is nothing in the folder but the pack itself ("" when it is not whole).
std::string next_start(const fs::path& packs) {
    Profile profile;
    profile.packs_dir = packs;
    profile.packs = {{"demo.pack", true}};
    const Stack stack = Stack::from_profile(profile, std::nullopt);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(packs))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"demo.pack"});
    if (stack.packs.size() != 1) return "";
    return stack.packs[0].manifest.version;
}

// The child of the test below: installs ZVK_KILLED_INSTALL's archive into
// the folder beside it. It runs only under that variable, in a process of
// its own that strace kills at one of its renames.
TEST(ArchiveKilled, InstallChild) {
    const char* archive = std::getenv("ZVK_KILLED_INSTALL");
    if (archive == nullptr) GTEST_SKIP() << "run by InstallKilledAtEachRenameLosesNoPack";
    ASSERT_TRUE(install(archive, fs::path(archive).parent_path() / "packs"));
}

TEST(ArchiveKilled, InstallKilledAtEachRenameLosesNoPack) {
    if (!zvk_testing::have_program("strace")) GTEST_SKIP() << "no strace";
    TempDir dir;
    const fs::path packs = dir.path() / "packs";
    const fs::path old_pack = zvk_testing::write_pack(dir.path() / "old", {.id = "demo.pack", .version = "1.0.0"});
    const fs::path new_pack = zvk_testing::write_pack(dir.path() / "new", {.id = "demo.pack", .version = "2.0.0"});
    auto v1 = build(old_pack, dir.path() / "v1");
    auto v2 = build(new_pack, dir.path());
    ASSERT_TRUE(v1 && v2);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    bool finished = false;
    for (int when = 1; when <= 4 && !finished; ++when) {
        SCOPED_TRACE(when);
        fs::remove_all(packs);
        ASSERT_TRUE(install(v1->archive, packs));
        const auto r = run_command(
            "ZVK_KILLED_INSTALL=" + quoted(v2->archive) + " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 " +
            "-e inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(when) + " " + quoted(fs::path(self)) +
            " --gtest_filter=ArchiveKilled.InstallChild 2>&1");
        finished = r.status == 0;
        const std::string version = next_start(packs);
        EXPECT_TRUE(version == "1.0.0" || version == "2.0.0") << r.output;
        if (finished) {
            EXPECT_EQ(version, "2.0.0");
        }
    }
    EXPECT_TRUE(finished) << "the install never ran through";

    // Killed between the two renames of a file system that cannot swap:
    // only the unpacked copy and the old one moved aside are left.
    fs::remove_all(packs);
    ASSERT_TRUE(install(v1->archive, packs));
    fs::rename(packs / "demo.pack", packs / ".demo.pack.replaced");
    write_file(packs, ".demo.pack.installing/pack.ron", "half");
    EXPECT_EQ(next_start(packs), "1.0.0");
    // And after the second: the old copy is stale.
    ASSERT_TRUE(install(v2->archive, packs));
    write_file(packs, ".demo.pack.replaced/pack.ron", "old");
    EXPECT_EQ(next_start(packs), "2.0.0");
}


// The child of the test below: installs ZVK_STUCK_INSTALL's archive into the
// folder beside it while strace makes every removal fail.
TEST(ArchiveStuck, InstallChild) {
    const char* archive = std::getenv("ZVK_STUCK_INSTALL");
    if (archive == nullptr) GTEST_SKIP() << "run by AnOldVersionThatCannotBeRemovedIsNeverStacked";
    ASSERT_TRUE(install(archive, fs::path(archive).parent_path() / "packs"));
}

TEST(ArchiveStuck, AnOldVersionThatCannotBeRemovedIsNeverStacked) {
    TempDir dir;
    const fs::path packs = dir.path() / "packs";
    const fs::path old_pack = zvk_testing::write_pack(dir.path() / "old", {.id = "demo.pack", .version = "1.0.0"});
    const fs::path new_pack = zvk_testing::write_pack(dir.path() / "new", {.id = "demo.pack", .version = "3.0.0"});
    auto v1 = build(old_pack, dir.path() / "v1");
    auto v3 = build(new_pack, dir.path());
    ASSERT_TRUE(v1 && v3);
    Profile profile;
    profile.packs_dir = packs;

    // Whatever the swap left the old version under, the library sees only the new one.
    for (const char* leftover : {".demo.pack.replaced", ".demo.pack.installing"}) {
        SCOPED_TRACE(leftover);
        fs::remove_all(packs);
        ASSERT_TRUE(install(v3->archive, packs));
        ASSERT_TRUE(install(v1->archive, dir.path() / "aside"));
        fs::rename(dir.path() / "aside" / "demo.pack", packs / leftover);
        const Installed found = profile.installed();
        EXPECT_TRUE(found.problems.empty()) << found.problems.front();
        ASSERT_EQ(found.packs.size(), 1u);
        EXPECT_EQ(found.packs.at("demo.pack").manifest.version, "3.0.0");
    }

    if (!zvk_testing::have_program("strace")) GTEST_SKIP() << "no strace";
    fs::remove_all(packs);
    ASSERT_TRUE(install(v1->archive, packs));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto r = run_command("ZVK_STUCK_INSTALL=" + quoted(v3->archive) +
                               " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
                               "-e trace=unlinkat,rmdir -e inject=unlinkat,rmdir:error=EACCES " +
                               quoted(fs::path(self)) + " --gtest_filter=ArchiveStuck.InstallChild 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("is left over: Permission denied"), std::string::npos) << r.output;
    // The next start stacks the new version and clears what was left.
    EXPECT_EQ(next_start(packs), "3.0.0");
}

}  // namespace
}  // namespace zvk_packs::archive
