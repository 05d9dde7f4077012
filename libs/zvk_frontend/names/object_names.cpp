/*
 * Recovers readable names for object hashes by guessing: it gathers the hashes and texts of the
 * scripts, then runs phases of candidates past one shared Namer. The first wordy match for a hash
 * stays, so the order of the phases settles collisions: ranges of the scripts' texts, ranges of
 * the executable's texts, pieces with a number, then pairs of words. The executable's texts take
 * part in the direct phase alone. The word pairs come last because they search only the hashes
 * still unnamed by then.
 */
#include <algorithm>

#include <fmt/format.h>

#include "zvk_core/text_hash.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_frontend/names/names.hpp"

namespace zvk_frontend::names {
namespace {

using zvk_formats::flow::name_hash;
using zvk_formats::flow::name_hash_seed;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Plain ASCII ranges, so a byte above 0x7F ends a run whatever the locale.
bool ident_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool alnum(char c) { return ident_char(c) && c != '_'; }

// Looked up by view, so the many repeated candidates of a long run cost no copy.
using TextSet = std::unordered_set<std::string, zvk_core::TextHash, std::equal_to<>>;

class Namer {
public:
    explicit Namer(std::unordered_set<std::uint32_t> wanted) : wanted_(std::move(wanted)) {}

    // The caller vouches that `hash` is the candidate's name hash; it isn't checked again. The two
    // lookups come first because they turn most guesses away before wordy has to split the text.
    void accept(std::string_view candidate, std::uint32_t hash) {
        if (!wanted_.contains(hash) || names_.contains(hash) || !wordy(candidate)) return;
        names_.emplace(hash, std::string(candidate));
    }
    void accept(std::string_view candidate) { accept(candidate, name_hash(candidate)); }

    bool named(std::uint32_t hash) const { return names_.contains(hash); }
    // Still includes the hashes that already have a name; two_words filters them out with named().
    const std::unordered_set<std::uint32_t>& wanted() const { return wanted_; }
    // Moves the names out, so it has to be the last call.
    std::unordered_map<std::uint32_t, std::string> take() { return std::move(names_); }

private:
    std::unordered_set<std::uint32_t> wanted_;
    std::unordered_map<std::uint32_t, std::string> names_;
};

// Tries 160 guesses per piece. `Slot` with 7 gives Slot7, Slot07, Slot_7 and Slot_07; from 10 on
// the padded forms repeat the plain ones, which accept ignores.
void numbered(Namer& namer, const TextSet& piece_set) {
    for (const std::string& p : piece_set) {
        for (int n = 0; n < 40; ++n) {
            namer.accept(fmt::format("{}{}", p, n));
            namer.accept(fmt::format("{}{:02}", p, n));
            namer.accept(fmt::format("{}_{}", p, n));
            namer.accept(fmt::format("{}_{:02}", p, n));
        }
    }
}

// Takes each word as a suffix and works out which prefix hash every open hash would need, then
// looks that up among the words. This costs words x open hashes, not words x words joins. For the
// hash of Main_Menu and the suffix `_Menu`, stepping back 5 bytes gives the hash of `Main`.
void two_words(Namer& namer, const std::vector<std::string>& list_a) {
    std::unordered_set<std::string> word_set;
    for (const std::string& text : list_a) {
        for (std::size_t i = 0; i < text.size();) {
            if (!alnum(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && alnum(text[end])) ++end;
            const std::size_t len = end - i;
            // A run outside these lengths is passed over whole, with its pieces. `MainMenu` adds
            // itself, `Main` and `Menu`.
            if (len >= 2 && len <= 24) {
                const std::string_view run(text.data() + i, len);
                word_set.emplace(run);
                for (std::string& p : pieces(run))
                    if (p.size() >= 2) word_set.insert(std::move(p));
            }
            i = end;
        }
    }
    // Filled before the numbers join `words`, so the generated numbers serve as suffixes and not
    // as first words.
    std::unordered_map<std::uint32_t, std::string> prefix;
    for (const std::string& w : word_set) prefix.emplace(name_hash(w), w);
    std::vector<std::string> words(word_set.begin(), word_set.end());
    for (int n = 0; n < 20; ++n) {
        words.push_back(fmt::format("{}", n));
        words.push_back(fmt::format("{:02}", n));
    }
    // The set's order is unspecified. Sorting makes the place where the step bound cuts the search
    // off the same for the same input.
    std::sort(words.begin(), words.end());
    std::vector<std::uint32_t> open;
    for (std::uint32_t h : namer.wanted())
        if (!namer.named(h)) open.push_back(h);
    std::sort(open.begin(), open.end());
    if (open.empty()) return;
    std::uint64_t steps = 0;
    for (std::string_view sep : {std::string_view(), std::string_view("_")}) {
        for (const std::string& w : words) {
            // Checked before a whole row of open hashes, with one count for both separators. With
            // 1,026 open hashes, 16,352 suffixes fit.
            if (steps + open.size() > kMaxTwoWordSteps) return;
            steps += open.size();
            const std::string suffix = std::string(sep) + w;
            const std::uint32_t hs = name_hash(suffix);
            for (std::uint32_t h : open) {
                // The xor cancels the suffix's own bytes and leaves the prefix hash as if zero
                // bytes had followed it, which unshift undoes.
                const auto found = prefix.find(unshift(h ^ hs, suffix.size()));
                if (found != prefix.end()) namer.accept(found->second + suffix, h);
            }
        }
    }
}

}  // namespace

void ids(const std::vector<zvk_formats::vso::Layer>& nodes, std::unordered_set<std::uint32_t>& wanted) {
    struct Level {
        const std::vector<zvk_formats::vso::Layer>* list;
        std::size_t next;
    };
    std::vector<Level> stack{{&nodes, 0}};
    while (!stack.empty()) {
        Level& top_level = stack.back();
        if (top_level.next == top_level.list->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before any push, so the walk resumes at the next sibling. `top_level`
        // dangles once the push below reallocates the stack, but `node` lies in the layer data and
        // stays valid.
        const zvk_formats::vso::Layer& node = (*top_level.list)[top_level.next++];
        // A node that isn't an object is skipped together with its children.
        if (!node.is_object()) continue;
        wanted.insert(node.identifier);
        if (!node.items.empty()) stack.push_back({&node.items, 0});
    }
}

void direct_candidates(std::string_view text, const std::function<void(std::string_view, std::uint32_t)>& each) {
    std::vector<std::string_view> parts;
    std::string joined;
    for (std::size_t i = 0; i < text.size();) {
        if (!ident_char(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && ident_char(text[end])) ++end;
        parts.clear();
        std::size_t start = i;
        // Runs to `end` inclusive so that the last part is closed as well. `A__B` gives `A`, an
        // empty part and `B`.
        for (std::size_t j = i; j <= end; ++j) {
            if (j == end || text[j] == '_') {
                parts.push_back(text.substr(start, j - start));
                start = j + 1;
            }
        }
        for (std::size_t first = 0; first < parts.size(); ++first) {
            joined.clear();
            std::uint32_t hash = 0;
            for (std::size_t last = first; last < parts.size(); ++last) {
                if (last > first) {
                    joined.push_back('_');
                    hash = name_hash_seed(bytes_of("_"), hash);
                }
                joined.append(parts[last]);
                // Longer ranges from the same first part only grow, so the rest can be dropped.
                if (joined.size() > kMaxDirect) break;
                hash = name_hash_seed(bytes_of(parts[last]), hash);
                // `joined` is reused, so the view is good only during the call; a callback that
                // keeps it must copy.
                each(joined, hash);
            }
        }
        i = end;
    }
}

std::unordered_map<std::uint32_t, std::string> object_names(std::span<const std::vector<std::uint8_t>> scripts,
                                                            std::optional<std::span<const std::uint8_t>> exe) {
    std::unordered_set<std::uint32_t> wanted;
    std::vector<std::string> list_a;
    for (const std::vector<std::uint8_t>& bytes : scripts) {
        auto vso = zvk_formats::vso::Vso::parse(bytes);
        if (!vso) continue;
        if (auto layers = vso->layers()) ids(layers->objects, wanted);
        for (const auto& symbol : vso->symbols) list_a.push_back(symbol.name);
        if (auto resources = vso->resources()) {
            for (const auto& r : *resources) {
                list_a.push_back(r.name);
                list_a.push_back(r.second);
            }
        }
        strings(vso->lit, 2, list_a);
        strings(vso->data, 2, list_a);
    }
    std::vector<std::string> list_b;
    if (exe) strings(*exe, 3, list_b);

    Namer namer(std::move(wanted));
    // Without a wanted hash no guess can be accepted, so the phases are skipped.
    if (namer.wanted().empty()) return {};
    TextSet piece_set;
    for (const std::string& text : list_a) {
        direct_candidates(text, [&](std::string_view c, std::uint32_t h) {
            namer.accept(c, h);
            // Kept whether or not the candidate matched, so `Slot` can lead to Slot_07 without
            // being a wanted name itself. The 40-character limit holds down the guesses in
            // numbered.
            if (!c.empty() && c.size() <= 40 && piece_set.find(c) == piece_set.end()) piece_set.emplace(c);
        });
    }
    for (const std::string& text : list_b) direct_candidates(text, [&](std::string_view c, std::uint32_t h) { namer.accept(c, h); });
    numbered(namer, piece_set);
    two_words(namer, list_a);
    return namer.take();
}

}  // namespace zvk_frontend::names
