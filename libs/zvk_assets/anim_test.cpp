/*
 * Checks the search for skeletons and streamed data against small game folders written to a
 * temporary directory. The sets and skeletons are generated with the test writers and then parsed
 * by the real readers, so bone counts and mask widths can be chosen freely. Results and errors are
 * turned into plain strings, which lets one table cover successes and failures alike.
 */
#include "zvk_assets/anim.hpp"

#include <gtest/gtest.h>

#include "testing/fas_writer.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace anim = zvk_assets::anim;
namespace vfs = zvk_assets::vfs;
namespace fas = zvk_formats::fas;
namespace wf = zvk_testing::fas;

// The bones are all default ones, as the search looks at nothing but their number.
std::vector<std::uint8_t> bones(std::size_t n) { return zvk_testing::skl::write(std::vector<zvk_testing::skl::Bone>(n)); }

// A set whose widest mask is `width` bones.
fas::Fas set_of(std::uint32_t width, std::vector<std::uint8_t>& storage) {
    // The widest mask sits in the second anim behind an absent one, and the first anim has a mask
    // half as wide. The width is thus found only by going through all anims and skipping empty
    // places.
    wf::Set set;
    set.anims.resize(2);
    set.anims[0].masks = {wf::Mask{width / 2, {0}, 0}};
    set.anims[1].masks = {std::nullopt, wf::Mask{width, {0}, 0}};
    // The bytes are kept in the caller's storage, so they outlive the returned set.
    storage = wf::write(set);
    return *fas::Fas::parse(storage);
}

std::string skeleton_of(const vfs::Vfs& v, std::string_view path, std::uint32_t width) {
    std::vector<std::uint8_t> storage;
    const fas::Fas set = set_of(width, storage);
    auto r = anim::set_skeleton(v, path, set);
    // Gives "path count" on success and the error's text otherwise, so a case can tell which
    // candidate won and not just that one did.
    return r ? r->first + " " + std::to_string(r->second.bones.size()) : r.error().text();
}

TEST(AnimSet, SkeletonOfTheSetThenOfItsKey) {
    zvk_testing::TempDir dir;
    dir.write("root/Anims/X_SMA.skl", bones(30));
    dir.write("root/Anims/sma_common.skl", bones(40));
    // Has too few bones for the width of 20 asked for below, which forces the step to the common
    // skeleton.
    dir.write("root/Anims/small_sma.skl", bones(5));
    dir.write("root/Anims/wsk_cutscenes.skl", bones(12));
    dir.write("root/csmodels/whisket/wsk_cutscenes.skl", bones(11));
    dir.write("root/csmodels/micropho/micropho_cutscenes.skl", bones(3));
    // Four bytes are too short for a skeleton. The expected text is the parse error, showing that
    // a damaged file of the set's own is not passed over as if it were missing.
    dir.write("root/Anims/broken_med.skl", std::string_view("skl1"));
    const auto v = std::move(*vfs::Vfs::open(dir.path()));

    struct Case {
        std::string_view path;
        std::uint32_t width;
        std::string want;
    };
    // Keys must match whole: "micropho" has a row and "microphone" has none. Width 41 exceeds both
    // the own skeleton (30) and the common one (40). Width 0 still fails for "none", because some
    // candidate has to exist even when any bone count would do.
    const std::vector<Case> cases = {
        {"root/Anims/X_SMA.fas", 30, "root/Anims/X_SMA.skl 30"},  // its own, though the common one fits too
        {"root/Anims/small_sma.fas", 20, "root/Anims/sma_common.skl 40"},
        {"root/Anims/a_wsk.fas", 12, "root/Anims/wsk_cutscenes.skl 12"},
        {"root/Anims/a_wsk.fas", 11, "root/csmodels/whisket/wsk_cutscenes.skl 11"},
        {"root/Anims/a_wsk.fas", 10, "root/Anims/a_wsk.fas: skeleton with 10 bones: not found in the game data"},
        {"cs/a_micropho.fas", 2, "root/csmodels/micropho/micropho_cutscenes.skl 3"},
        {"cs/a_microphone.fas", 2, "cs/a_microphone.fas: skeleton with 2 bones: not found in the game data"},
        {"root/Anims/X_SMA.fas", 41, "root/Anims/X_SMA.fas: skeleton with 41 bones: not found in the game data"},
        {"root/Anims/broken_med.fas", 1, "root/Anims/broken_med.skl: read of 4 bytes at 0x4 past end of data"},
        {"root/Anims/none.fas", 0, "root/Anims/none.fas: skeleton with 0 bones: not found in the game data"},
    };
    for (const Case& c : cases) EXPECT_EQ(skeleton_of(v, c.path, c.width), c.want) << c.path << " " << c.width;
}

TEST(AnimSet, NeedsStreamOnlyForStreamedChannels) {
    wf::Set set;
    set.anims.resize(2);
    // The tag is set but the array stays empty, so this must not ask for a stream.
    set.anims[0].codecs[1].tag = wf::kStreamed3;  // no channels
    auto bytes = wf::write(set);
    EXPECT_FALSE(anim::needs_stream(*fas::Fas::parse(bytes)));
    set.anims[1].codecs[2].tag = wf::kStreamed3;
    // One streamed channel, in another anim and another codec place than before, is enough to turn
    // the answer.
    set.anims[1].codecs[2].streamed = {{0, 1, {}}};
    bytes = wf::write(set);
    EXPECT_TRUE(anim::needs_stream(*fas::Fas::parse(bytes)));
}

TEST(AnimSet, StreamFileNamedByTheFolderText) {
    zvk_testing::TempDir dir;
    dir.write("root/csmodels/ballbox/ballbox.txt", std::string_view("# set\nSTREAMING_ANIMS_FILE =\t\"root/cs/box.sfa\"\n"));
    dir.write("root/cs/box.sfa", std::string_view("SFA0data"));
    // From here on, most folders break one link of the chain: single quotes, no "=", an empty
    // name, a named file that doesn't exist, and a malformed first occurrence before a good one.
    dir.write("single/single.txt", std::string_view("STREAMING_ANIMS_FILE = 'root/cs/box.sfa'"));
    dir.write("noeq/noeq.txt", std::string_view("STREAMING_ANIMS_FILE \"root/cs/box.sfa\""));
    dir.write("empty/empty.txt", std::string_view("STREAMING_ANIMS_FILE=\"\""));
    dir.write("gone/gone.txt", std::string_view("STREAMING_ANIMS_FILE=\"root/cs/gone.sfa\""));
    dir.write("first/first.txt", std::string_view("STREAMING_ANIMS_FILE x\nSTREAMING_ANIMS_FILE=\"root/cs/box.sfa\""));
    // Latin-1 white space (a no-break space) counts.
    dir.write("nbsp/nbsp.txt", std::string_view("STREAMING_ANIMS_FILE\xA0=\xA0\"root/cs/box.sfa\""));
    const auto v = std::move(*vfs::Vfs::open(dir.path()));

    // Folds the three outcomes into one string: the error's text, "none" for a set without a
    // stream, or the stream's bytes.
    const auto stream = [&](std::string_view path) -> std::string {
        auto r = anim::set_stream(v, path);
        if (!r) return r.error().text();
        if (!*r) return "none";
        return std::string((*r)->view().begin(), (*r)->view().end());
    };
    EXPECT_EQ(stream("root/csmodels/ballbox/anims.fas"), "SFA0data");
    EXPECT_EQ(stream("root\\csmodels\\ballbox\\anims.fas"), "SFA0data");
    EXPECT_EQ(stream("nbsp/a.fas"), "SFA0data");
    // Two of these have no text file at all: "anims.fas" lies in no folder, and "root/cs" holds no
    // "cs.txt". None of these may come out as an error.
    for (const char* none : {"anims.fas", "single/a.fas", "noeq/a.fas", "empty/a.fas", "gone/a.fas", "first/a.fas",
                             "root/cs/a.fas"}) {
        EXPECT_EQ(stream(none), "none") << none;
    }
}

}  // namespace
