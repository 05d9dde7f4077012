#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "zvk_core/files.hpp"
#include "zvk_vrell/memcard/card.hpp"

namespace zvk_vrell::memcard {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The folder with its missing parents (0777 before the process mask).
bool make_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// Makes the rename over the save itself survive a crash.
void sync_folder(const std::filesystem::path& folder) {
    Fd f{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (f.fd >= 0) (void)::fsync(f.fd);
}

// One path part that names a file inside its folder and nothing else.
bool plain_part(std::string_view title) {
    return !title.empty() && title != "." && title != ".." && title.find('/') == std::string_view::npos &&
           title.find('\\') == std::string_view::npos && title.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<DirCard> DirCard::documents(std::string_view title) {
    if (!plain_part(title)) return std::nullopt;
    const char* base = std::getenv("USERPROFILE");
    if (!base) base = std::getenv("HOME");
    if (!base) return std::nullopt;
    std::filesystem::path folder = std::filesystem::path(base) / "Documents" / "Ovra Games Saves" / title;
    std::filesystem::path file = folder / title;
    return DirCard(std::move(folder), std::move(file));
}

DirCard::DirCard(std::filesystem::path folder, std::filesystem::path file)
    : folder_(std::move(folder)), file_(std::move(file)) {}

std::filesystem::path DirCard::old_file() const {
    std::filesystem::path p = file_;
    p += ".old";
    return p;
}

std::optional<std::uint64_t> DirCard::free_bytes() {
    if (!make_folder(folder_)) return std::nullopt;
    return std::numeric_limits<std::uint64_t>::max();
}

bool DirCard::exists() {
    Fd f{::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    return f.fd >= 0;
}

zvk_core::Result<std::vector<std::uint8_t>, ReadError> DirCard::read(std::uint64_t max) {
    Fd f{::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return zvk_core::fail(ReadError{false});
    // A pipe or device in the save's place could block or never end.
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return zvk_core::fail(ReadError{true});
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    while (out.size() < max) {
        const std::uint64_t want = std::min<std::uint64_t>(sizeof chunk, max - out.size());
        const ssize_t n = ::read(f.fd, chunk, static_cast<std::size_t>(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            return zvk_core::fail(ReadError{true});
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

std::uint8_t DirCard::write(std::span<const std::uint8_t> bytes) {
    if (!make_folder(folder_)) return kWriteNotOpened;
    std::filesystem::path temp = file_;
    temp += ".part";
    // The save about to be replaced stays reachable as ".old"; a link costs
    // no copy and leaves the save itself in place until the rename. It takes
    // the ".old" name only once the new save is in: after a failed write
    // the save and its ".old" would be one file, which `remove` cannot part.
    const std::filesystem::path old = old_file();
    std::filesystem::path kept = old;
    kept += ".part";
    struct stat st {};
    bool linked = false;
    if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(kept.c_str());
        linked = ::link(file_.c_str(), kept.c_str()) == 0;
    }
    if (!zvk_core::write_atomic(file_, temp, bytes)) {
        if (linked) ::unlink(kept.c_str());
        return kWriteFailed;
    }
    if (linked && ::rename(kept.c_str(), old.c_str()) != 0) ::unlink(kept.c_str());
    sync_folder(folder_);
    return kWritten;
}

bool DirCard::remove() {
    struct stat st {};
    if (::lstat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::filesystem::path old = old_file();
    if (::rename(file_.c_str(), old.c_str()) != 0) return false;
    // A rename onto another name of the same file does nothing: the card
    // is gone only when its name is.
    struct stat card {}, kept {};
    if (::lstat(file_.c_str(), &card) == 0) {
        const bool same = ::lstat(old.c_str(), &kept) == 0 && card.st_dev == kept.st_dev && card.st_ino == kept.st_ino;
        if (!same || ::unlink(file_.c_str()) != 0) return false;
    }
    sync_folder(folder_);
    return true;
}

}  // namespace zvk_vrell::memcard
