/*
 * Resolves a file name piece by piece and lists a folder's files. find_any_case tries the exact
 * spelling of each piece first and scans the folder through entry_like only when that is not
 * there. The file system calls take an error_code, so their failures are not thrown.
 */
#include "zvk_packs/any_case.hpp"

#include <algorithm>
#include <system_error>

#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace fs = std::filesystem;

namespace {

// The first entry of `folder` whose name equals `piece` in any ASCII case.
std::optional<fs::path> entry_like(const fs::path& folder, std::string_view piece) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (detail::same_ignoring_ascii_case(detail::shown(entry.filename()), piece)) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_any_case(const fs::path& folder, std::string_view name) {
    fs::path current = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view piece =
            name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (piece == "..") return std::nullopt;
        std::error_code ec;
        fs::path joined = current / piece;
        if (fs::exists(joined, ec)) {
            current = std::move(joined);
        } else {
            auto found = entry_like(current, piece);
            if (!found) return std::nullopt;
            current = std::move(*found);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::error_code ec;
    // An empty name adds only an empty piece, which leaves current at the folder itself and is
    // turned away here.
    if (!fs::is_regular_file(current, ec)) return std::nullopt;
    return current;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which the loop condition reads, so that an entry whose type cannot
        // be read is skipped without ending the listing.
        std::error_code kind;
        if (fs::is_regular_file(it->path(), kind)) files.push_back(it->path());
    }
    // Directory iteration has no specified order, so without the sort results could differ between
    // systems.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return files;
}

}  // namespace zvk_packs
