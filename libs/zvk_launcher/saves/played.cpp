#include "zvk_launcher/saves/played.hpp"

#include <string_view>

#include "zvk_core/files.hpp"

namespace zvk_launcher::saves {
namespace {

// The log only grows; this is hundreds of thousands of matches.
constexpr std::uint64_t kMaxRecordsBytes = 256u << 20;

}  // namespace

std::vector<Played> recent_matches(const std::filesystem::path& records, std::size_t limit) {
    std::vector<Played> out;
    const auto bytes = zvk_core::read_regular_file(records, kMaxRecordsBytes);
    if (!bytes) return out;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // From the last line back, so that only the lines kept are read.
    std::size_t end = text.size();
    while (out.size() < limit && end > 0) {
        const std::size_t start = text.rfind('\n', end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (auto played = zvk_packs::parse_match(line)) out.push_back(std::move(*played));
        if (start == std::string_view::npos) break;
        end = start;
    }
    return out;
}

}  // namespace zvk_launcher::saves
