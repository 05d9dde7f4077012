#pragma once
// The replay file of a `sim` run, written while the match runs so that a
// long run holds none of its frames. The frames go to a scratch file
// beside the replay, unlinked as soon as it is made so that a killed run
// leaves nothing; `finish` writes the head, copies the frames after it and
// renames the whole into place, so an old replay at the path is replaced
// only by a whole one. Errors are the system's text without the path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_core/files.hpp"
#include "zvk_core/result.hpp"

namespace zvk_game::sim {

class ReplayFile {
public:
    // Fails when nothing can be written beside `path`.
    static zvk_core::Result<ReplayFile, zvk_core::IoError> open(const std::filesystem::path& path);

    ReplayFile(ReplayFile&&) noexcept;
    ReplayFile& operator=(ReplayFile&&) = delete;
    ~ReplayFile();

    // Appends to the frames; a failure is kept for `finish` to report.
    void add(std::string_view frames);

    // `head`, the frames, `tail`, then the rename into place.
    zvk_core::Result<void, zvk_core::IoError> finish(std::string_view head, std::string_view tail);

private:
    ReplayFile(std::filesystem::path path, int frames);
    void flush();

    std::filesystem::path path_;
    int frames_ = -1;
    std::string pending_;
    std::optional<zvk_core::IoError> failed_;
};

}  // namespace zvk_game::sim
