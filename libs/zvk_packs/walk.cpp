/*
 * Walks a folder tree with an explicit stack in place of recursion. Each pending folder carries
 * the identities of the folders above it, and a subfolder is pushed only if `visit` accepts it and
 * it is not among them.
 */
#include "zvk_packs/walk.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace zvk_packs::detail {

namespace {

namespace fs = std::filesystem;

// A folder's identity, to tell when a link leads back up the walk.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const fs::path& path) {
    struct stat st {};
    // `stat` follows links, so a link to a folder has the identity of that folder.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

struct Pending {
    fs::path dir;
    fs::path relative;
    std::vector<FolderId> way_down;  // the folders from the root to `dir`
};

}  // namespace

void walk(const fs::path& root, const std::function<bool(const WalkEntry&)>& visit,
          const std::function<bool(const fs::path&, std::error_code)>& unlisted) {
    std::vector<Pending> pending{{root, {}, {}}};
    if (const auto id = folder_id(root)) pending.back().way_down.push_back(*id);
    while (!pending.empty()) {
        // Moved out before the pop, because the pushes below may reallocate the vector.
        Pending folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder.dir, ec);
        if (ec) {
            if (!unlisted(folder.dir, ec)) return;
            continue;
        }
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            WalkEntry entry{it->path(), folder.relative / it->path().filename(), {}};
            std::error_code kind;
            entry.status = fs::status(entry.path, kind);
            // `visit` comes first in the test so that it sees files as well; its answer matters
            // for folders alone.
            if (!visit(entry) || !fs::is_directory(entry.status)) continue;
            const auto id = folder_id(entry.path);
            // If "root/a/up" links to "root", its identity is the first one in `way_down`, and the
            // walk does not enter it.
            if (!id || std::find(folder.way_down.begin(), folder.way_down.end(), *id) != folder.way_down.end())
                continue;
            Pending next{std::move(entry.path), std::move(entry.relative), folder.way_down};
            next.way_down.push_back(*id);
            pending.push_back(std::move(next));
        }
    }
}

}  // namespace zvk_packs::detail
