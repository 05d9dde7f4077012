#pragma once
// One seed input of a fuzz target: a file name under the target's seed
// folder and its bytes, made by the writers in testing/.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvk_fuzz {

struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline Seed seed(std::string name, std::span<const std::uint8_t> bytes) {
    return Seed{std::move(name), {bytes.begin(), bytes.end()}};
}

inline Seed seed_text(std::string name, std::string_view text) {
    return Seed{std::move(name), {text.begin(), text.end()}};
}

// Named texts, one seed each, in order.
inline std::vector<Seed> text_seeds(std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
    std::vector<Seed> out;
    for (const auto& [name, text] : texts) out.push_back(seed_text(std::string(name), text));
    return out;
}

// The files (each with a `path` and its `bytes`) whose path ends with
// `suffix`, named by their path's last part.
template <class Files>
std::vector<Seed> files_ending(const Files& files, std::string_view suffix) {
    std::vector<Seed> out;
    for (const auto& f : files)
        if (f.path.ends_with(suffix)) out.push_back(seed(f.path.substr(f.path.rfind('/') + 1), f.bytes));
    return out;
}

// Two files as one input, as fuzz/input.hpp's `split` cuts them.
inline std::vector<std::uint8_t> join(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(a.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// One file of a folder seed: its name ("/" between parts, a final "/" for
// an empty folder) and its bytes.
struct FolderFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline FolderFile text_file(std::string name, std::string_view text) { return {std::move(name), bytes_of(text)}; }

// Files as fuzz/input.hpp's `put_folder` reads them.
inline std::vector<std::uint8_t> folder(const std::vector<FolderFile>& files) {
    std::vector<std::uint8_t> out;
    for (const auto& f : files) {
        const std::vector<std::uint8_t> entry = join(bytes_of(f.name), join(f.bytes, {}));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace zvk_fuzz
