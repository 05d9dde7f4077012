#pragma once
// The replay file of a `sim` run, written as the run goes so that a long
// run holds none of it. The replay's text goes to "{path}.part" in order,
// except the frames, which come last in the file but are made first: they
// go to a scratch file beside it, unlinked as soon as it is made so that a
// killed run leaves none. `finish` appends the frames and renames the
// whole into place, so an old replay at the path is replaced only by a
// whole one. Errors are the system's text without the path.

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
    // An unfinished replay's part file is removed.
    ~ReplayFile();

    // Appends to the replay; a failure is kept for `finish` to report.
    void add(std::string_view text);
    // Appends to the frames, which `finish` puts after all that `add` gave.
    void add_frame(std::string_view text);

    // The frames, then `tail`, then the rename into place.
    zvk_core::Result<void, zvk_core::IoError> finish(std::string_view tail);

private:
    struct Output {
        int fd = -1;
        std::string pending;
    };

    ReplayFile(std::filesystem::path path, int part, int frames);
    void add(Output& out, std::string_view text);
    void flush(Output& out);

    std::filesystem::path path_;
    Output part_;
    Output frames_;
    std::optional<zvk_core::IoError> failed_;
};

}  // namespace zvk_game::sim
