#pragma once
// The launcher's one downloader: to "{target}.part" beside the target,
// refusing a web page, checking the size while reading and the SHA-256 at
// the end, renamed into place only when everything matched.
//
// Runs on a job's thread. The window may read `done` and `total` and set
// `stop` at any time; a stop ends the download within about a second,
// also while the host sends nothing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::updates {

struct Download {
    std::string sha256;  // lower-case hexadecimal
    std::uint64_t size = 0;
};

// The bounds of a download in time and size.
struct Limits {
    std::chrono::seconds connect{30};
    std::chrono::seconds head{30};  // the request sent and the answer's head in
    // Fewer than `slow_bytes` in the last `slow_window` fails with libcurl's text.
    std::uint64_t slow_bytes = 1024;
    std::chrono::seconds slow_window{60};
    // The whole download when no size is expected.
    std::chrono::seconds unsized{30 * 60};
    std::uint64_t max_bytes = std::uint64_t{4} << 30;
    // Permission bits given to the finished file while it is still open
    // under its temporary name (a failure is ignored); none: as created.
    std::optional<unsigned> mode{};
};

Result<Download> fetch_checked(std::string_view url, const std::filesystem::path& target,
                               std::optional<std::uint64_t> expected_size, std::optional<std::string> expected_sha256,
                               setup::Progress& progress, const Limits& limits = {});

// The temporary file of a download to `target`.
std::filesystem::path part_path(const std::filesystem::path& target);

}  // namespace zvk_launcher::updates
