#include "zvk_game/record/match_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "zvk_packs/library.hpp"

namespace zvk_game::record {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string system_text(const std::filesystem::path& path, int code) {
    return fmt::format("{}: {}", path.string(), std::strerror(code));
}

}  // namespace

std::optional<std::filesystem::path> match_log_path() {
    auto library = zvk_packs::library_dir();
    if (!library) return std::nullopt;
    return *library / "matches.ron";
}

zvk_core::Result<void, std::string> append_match(const std::filesystem::path& log, const MatchRecord& record) {
    auto line = match_line(record);
    if (!line) return tl::make_unexpected(std::move(line.error()));
    const std::filesystem::path folder = log.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return tl::make_unexpected(fmt::format("{}: {}", folder.string(), ec.message()));
    }
    Fd f{::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
    if (f.fd < 0) return tl::make_unexpected(system_text(log, errno));
    ssize_t written;
    do {
        written = ::write(f.fd, line->data(), line->size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line->size())) return {};
    const int code = written < 0 ? errno : ENOSPC;
    if (written > 0) {
        // A part line would swallow the next game's line: take it back,
        // unless another game has appended since.
        const off_t end = ::lseek(f.fd, 0, SEEK_CUR);
        struct stat st {};
        if (end >= written && ::fstat(f.fd, &st) == 0 && st.st_size == end) (void)::ftruncate(f.fd, end - written);
    }
    return tl::make_unexpected(system_text(log, code));
}

zvk_core::Result<void, std::string> log_match(const std::filesystem::path& log, std::string_view stadium,
                                              std::string_view team1, std::string_view team2, std::int64_t score1,
                                              std::int64_t score2, std::string_view kind) {
    MatchRecord record{when_text(std::chrono::system_clock::now()),
                       std::string(stadium),
                       {std::string(team1), std::string(team2)},
                       {score1, score2},
                       std::string(kind),
                       rules_of(zvk_packs::current())};
    return append_match(log, record);
}

}  // namespace zvk_game::record
