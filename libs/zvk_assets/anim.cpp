/*
 * Finds the data an animation set needs besides its own file. For the skeleton, it builds an
 * ordered list of candidate paths from the set's path and takes the first one with enough bones.
 * For the streamed data, it goes from the set's folder to a text file named like that folder, and
 * from there to the file the text names. A file that doesn't exist moves the skeleton search on or
 * gives an empty stream result, whereas a file that exists but can't be read or parsed ends the
 * call with an error.
 */
#include "zvk_assets/anim.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_assets::anim {

namespace fas = zvk_formats::fas;
using zvk_core::fail;
using zvk_formats::skl::Skeleton;

namespace {

// Maps the last part of a set's name to a shared skeleton. Keys have to be lower case and free of
// underscores, because the lookup key is lowered and cut after its last underscore before an exact
// comparison.
struct Common {
    std::string_view key;
    std::string_view path;
};

// Rows are tried in table order. The array's length has to follow the number of rows: a larger one
// would add rows with empty keys. The two "wsk" rows carry a bone count in the key, which
// `set_skeleton` appends before the lookup.
constexpr std::array<Common, 19> kCommon{{
    {"sma", "root/Anims/sma_common.skl"},
    {"sml", "root/Anims/sma_common.skl"},
    {"med", "root/Anims/med_common.skl"},
    {"cam", "root/Anims/cam_cutscenes.skl"},
    {"lbt", "root/Anims/lbt_cutscenes.skl"},
    {"rmt", "root/Anims/rmt_cutscenes.skl"},
    {"rm1", "root/Anims/rmt_cutscenes.skl"},
    {"twb", "root/csmodels/tarrowby/uni_twb_common.skl"},
    {"box", "root/csmodels/ballbox/ballbox_cutscenes.skl"},
    {"bat", "root/csmodels/beatbat/beatbat_cutscenes.skl"},
    {"cup", "root/csmodels/brkcup/brackmoorcup_cutscenes.skl"},
    {"tic", "root/csmodels/ticket/ticket_cutscenes.skl"},
    {"wal", "root/csmodels/wall/wall_cutscenes.skl"},
    {"prp", "root/csmodels/worldcup/worldcup_cutscenes.skl"},
    {"firework", "root/csmodels/firework/firework_cutscenes.skl"},
    {"worldcup", "root/csmodels/worldcup/worldcup_cutscenes.skl"},
    {"micropho", "root/csmodels/micropho/micropho_cutscenes.skl"},
    {"wsk12", "root/Anims/wsk_cutscenes.skl"},
    {"wsk11", "root/csmodels/whisket/wsk_cutscenes.skl"},
}};

// The part before the last "." unless a "/" follows it.
std::string_view without_extension(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return path;
    return path.substr(0, dot);
}

// White space of the Latin-1 range, as the game's text files use it.
bool is_space(std::uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0; }

// Reads the quoted value after the first occurrence of the key, allowing white space on both sides
// of the "=". Later occurrences are not tried, so a malformed first one gives none even if a good
// line follows.
std::optional<std::string> streamed_name(std::span<const std::uint8_t> text) {
    constexpr std::string_view key = "STREAMING_ANIMS_FILE";
    const auto found = std::search(text.begin(), text.end(), key.begin(), key.end());
    if (found == text.end()) return std::nullopt;
    auto it = found + static_cast<std::ptrdiff_t>(key.size());
    const auto skip_space = [&] {
        while (it != text.end() && is_space(*it)) ++it;
    };
    skip_space();
    if (it == text.end() || *it != '=') return std::nullopt;
    ++it;
    skip_space();
    if (it == text.end() || *it != '"') return std::nullopt;
    ++it;
    const auto close = std::find(it, text.end(), std::uint8_t{'"'});
    // An unclosed quote and an empty name both count as no name.
    if (close == text.end() || close == it) return std::nullopt;
    return zvk_core::latin1(std::span<const std::uint8_t>(it, close));
}

}  // namespace

// The file's own skeleton comes before the common one, and the bone count decides between them.
// For "root/Anims/X_SMA.fas" the candidates are "root/Anims/X_SMA.skl" and then, through the key
// "sma", "root/Anims/sma_common.skl".
vfs::Result<std::pair<std::string, Skeleton>> set_skeleton(const vfs::Vfs& vfs, std::string_view set_path,
                                                           const fas::Fas& set) {
    const std::uint32_t widest = fas::widest_mask(set);
    std::vector<std::string> candidates{std::string(without_extension(set_path)) + ".skl"};

    const auto slash = set_path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? set_path : set_path.substr(slash + 1);
    if (const auto dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
    std::string key = zvk_core::ascii_lower(file);
    // A name without an underscore is used whole as the key.
    if (const auto underscore = key.rfind('_'); underscore != std::string::npos) key = key.substr(underscore + 1);
    // The skeleton for this key depends on the set's width: widest 12 gives "wsk12" and 11 gives
    // "wsk11", while 10 gives "wsk10", which has no row and adds no candidate.
    if (key == "wsk") key += std::to_string(widest);
    for (const Common& c : kCommon) {
        if (c.key == key) candidates.emplace_back(c.path);
    }

    for (const std::string& candidate : candidates) {
        if (!vfs.exists(vfs::normalize(candidate))) continue;
        auto bytes = vfs.read(candidate);
        // An existing candidate that fails to read or parse ends the search, so a damaged file is
        // reported and not hidden by the next candidate.
        if (!bytes) return fail(bytes.error());
        auto skeleton = Skeleton::parse(*bytes);
        if (!skeleton) return fail(vfs::Error::from_format(candidate, skeleton.error()));
        // More bones than needed are fine. With fewer, the widest mask would reach past the
        // skeleton, so the next candidate is tried.
        if (skeleton->bones.size() >= widest) return std::pair{candidate, std::move(*skeleton)};
    }
    return fail(vfs::Error::not_found(fmt::format("{}: skeleton with {} bones", set_path, widest)));
}

bool needs_stream(const fas::Fas& set) {
    for (const fas::Anim& a : set.anims) {
        for (const fas::CodecArray& c : a.codecs) {
            // The tag alone is not enough: a streamed array with a count of zero has no data to
            // fetch.
            if (c.tag == fas::kCodecStreamed3 && c.count != 0) return true;
        }
    }
    return false;
}

// An empty optional means the set has no stream to load and is a success; an error means a file
// was there but its read failed.
vfs::Result<std::optional<vfs::Bytes>> set_stream(const vfs::Vfs& vfs, std::string_view set_path) {
    std::string path(set_path);
    // Both kinds of slash are accepted, since the folder is cut at the last "/" below.
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::optional<vfs::Bytes>{};
    const std::string folder = path.substr(0, slash);
    const auto inner = folder.rfind('/');
    // For "root/csmodels/ballbox/anims.fas" the folder name is "ballbox", so the text is
    // "root/csmodels/ballbox/ballbox.txt". A folder without a parent, as in "single/a.fas", is its
    // own name.
    const std::string folder_name = inner == std::string::npos ? folder : folder.substr(inner + 1);
    const std::string text_path = fmt::format("{}/{}.txt", folder, folder_name);
    if (!vfs.exists(vfs::normalize(text_path))) return std::optional<vfs::Bytes>{};
    auto text = vfs.read(text_path);
    if (!text) return fail(text.error());
    const auto name = streamed_name(*text);
    if (!name || !vfs.exists(*name)) return std::optional<vfs::Bytes>{};
    auto bytes = vfs.read(*name);
    if (!bytes) return fail(bytes.error());
    return std::optional<vfs::Bytes>(std::move(*bytes));
}

}  // namespace zvk_assets::anim
