/*
 * Puts file names into one comparable form and looks them up on disk. `speech_language` compares
 * exactly, so its input must already have been through `normalize`. `find_entry` compares names as
 * `lossy` gives them, which lets it handle names that are not valid UTF-8.
 */
#include "zvk_launcher/setup/names.hpp"

#include <array>
#include <system_error>

#include "zvk_core/text.hpp"

namespace zvk_launcher::setup {
namespace fs = std::filesystem;

std::string normalize(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\\') c = '/';
    // Text that is empty or all slashes has no such position and becomes empty. "\Audio\EN" turns
    // into "/Audio/EN" and ends as "audio/en".
    const std::size_t start = out.find_first_not_of('/');
    out.erase(0, start == std::string::npos ? out.size() : start);
    return zvk_core::ascii_lower(out);
}

std::optional<std::string> speech_language(std::string_view name) {
    constexpr std::string_view prefix = "audio/";
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    // A file directly in the audio folder has no language: "audio/x.dat" gives nothing, while
    // "audio/en/x.dat" gives "en".
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view candidate = rest.substr(0, slash);
    constexpr std::array<std::string_view, 5> others = {"cats", "music", "teams", "spchcmn", "stadium"};
    for (const auto other : others)
        if (candidate == other) return std::nullopt;
    return std::string(candidate);
}

std::string hex(std::span<const std::uint8_t> bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first: 0xAF gives digits 10 and 15, "af".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string lossy(const fs::path& path) {
    return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native()));
}

std::optional<fs::path> find_entry(const fs::path& folder, std::string_view name) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        if (zvk_core::eq_ignore_ascii_case(lossy(it->path().filename()), name)) return it->path();
    return std::nullopt;
}

}  // namespace zvk_launcher::setup
