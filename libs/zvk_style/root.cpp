/*
 * Finds the folder that holds remastered/fonts.txt, walking up from the working directory first
 * and from the executable's folder second. When both walks fail the working directory itself is
 * returned, so a result does not prove that the file exists.
 */
#include "zvk_style/root.hpp"

#include <system_error>

namespace zvk_style {
namespace {

std::optional<std::filesystem::path> search_up(std::filesystem::path folder) {
    if (folder.empty()) return std::nullopt;
    for (;;) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / "remastered" / "fonts.txt", error)) return folder;
        std::filesystem::path parent = folder.parent_path();
        // A root is its own parent, and a relative path such as "a" has an empty one; either ends
        // the walk.
        if (parent == folder || parent.empty()) return std::nullopt;
        folder = std::move(parent);
    }
}

}  // namespace

std::filesystem::path find_root(const std::filesystem::path& working, const std::optional<std::filesystem::path>& exe_dir) {
    if (auto found = search_up(working)) return *found;
    if (exe_dir) {
        if (auto found = search_up(*exe_dir)) return *found;
    }
    return working;
}

std::filesystem::path find_root() {
    std::error_code error;
    std::filesystem::path working = std::filesystem::current_path(error);
    if (error) working.clear();
    std::optional<std::filesystem::path> exe_dir;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) exe_dir = exe.parent_path();
    return find_root(working, exe_dir);
}

}  // namespace zvk_style
