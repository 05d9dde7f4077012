/*
 * Shows a folder tree, with .ccd archives opened up in place, as one set of names that ignores
 * ASCII case and the kind of slash. index walks a folder and lays its entries over those already
 * there, so files from add_overlay replace those from open. Reads look a normalised name up in
 * index_ and return a file, a range, or a slice of an unpacked archive that blob caches for all
 * readers. Only that cache is guarded by a mutex, so overlays must be laid before other threads
 * read.
 */
#include "zvk_assets/vfs.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_assets::vfs {

namespace fs = std::filesystem;
using zvk_core::fail;

// Reads only the fields that the factory for this kind has set: path with io or format, or subject
// alone.
std::string Error::text() const {
    switch (kind) {
        case Kind::Io:
            return fmt::format("{}: {}", path.string(), io.text());
        case Kind::Format:
            return fmt::format("{}: {}", path.string(), format.text());
        case Kind::NotFound:
            break;
    }
    return fmt::format("{}: not found in the game data", subject);
}

Error Error::from_io(fs::path path, zvk_core::IoError io) {
    Error e;
    e.kind = Kind::Io;
    e.path = std::move(path);
    e.io = std::move(io);
    return e;
}

Error Error::from_format(fs::path path, zvk_formats::util::Error format) {
    Error e;
    e.kind = Kind::Format;
    e.path = std::move(path);
    e.format = std::move(format);
    return e;
}

Error Error::not_found(std::string subject) {
    Error e;
    e.kind = Kind::NotFound;
    e.subject = std::move(subject);
    return e;
}

namespace {

Error io_error(const fs::path& path, const std::error_code& ec) {
    return Error::from_io(path, zvk_core::IoError{ec.value(), ec.message()});
}

Error range_error(const fs::path& path, std::size_t length, std::uint64_t offset) {
    return Error::from_io(path, zvk_core::IoError{0, fmt::format("no {} bytes at {:#x}", length, offset)});
}

std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Path order compared part by part: the same as byte order with "/" below
// every other byte, so "x/y" sorts before "x.ccd".
bool path_less(const std::string& a, const std::string& b) {
    // Gives "/" 0 and every other byte its unsigned value plus 1, so "." (46) ranks 47 and "x/y"
    // precedes "x.ccd". The cast to unsigned char keeps bytes from 0x80 up above ASCII where char
    // is signed.
    auto rank = [](char c) { return c == '/' ? 0u : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

struct Found {
    fs::path path;    // as reached from the indexed folder
    std::string rel;  // relative to it, "/" separators, bytes as on disk
};

// Regular files below `folder`, depth first; symbolic links are never
// followed (the folder itself may be one).
Result<std::vector<Found>> walk(const fs::path& folder) {
    std::vector<Found> files;
    std::vector<std::pair<fs::path, std::string>> stack{{folder, ""}};
    while (!stack.empty()) {
        auto [dir, rel] = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        // A failed open or increment leaves the loop with ec set and is reported after it, so one
        // unreadable folder fails the whole walk.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            // symlink_status looks at the link itself, so a link is neither a regular file nor a
            // folder here and is dropped, which also rules out endless loops.
            const fs::file_status st = it->symlink_status(type_ec);
            if (type_ec) return fail(io_error(it->path(), type_ec));
            std::string child = rel.empty() ? it->path().filename().string()
                                            : rel + "/" + it->path().filename().string();
            if (fs::is_regular_file(st)) {
                files.push_back({it->path(), std::move(child)});
            } else if (fs::is_directory(st)) {
                stack.emplace_back(it->path(), std::move(child));
            }
        }
        if (ec) return fail(io_error(dir, ec));
    }
    return files;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Result<Bytes> read_file_range(const fs::path& path, std::uint64_t offset, std::size_t length) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(Error::from_io(path, zvk_core::io_error_from_errno(errno)));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(Error::from_io(path, zvk_core::io_error_from_errno(errno)));
    // Reading nothing succeeds wherever it starts, as a seek past the end
    // and an empty read do.
    if (length == 0) return Bytes{std::make_shared<std::vector<std::uint8_t>>(), 0, 0};
    // Checked before allocating, so a wild length cannot take memory.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Written as a subtraction because offset + length could wrap. With 100 bytes, offset 90 and
    // length 20, 20 > 10 is refused.
    if (offset > size || length > size - offset) return fail(range_error(path, length, offset));

    auto buffer = std::make_shared<std::vector<std::uint8_t>>(length, 0);
    std::size_t done = 0;
    // pread may give fewer bytes than asked for, so the loop goes on from done until the range is
    // full; a read broken off by a signal is repeated.
    while (done < length) {
        const ssize_t n = ::pread(f.fd, buffer->data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(range_error(path, length, offset));  // shrank meanwhile, or a read error
        done += static_cast<std::size_t>(n);
    }
    return Bytes{std::move(buffer), 0, length};
}

}  // namespace

std::string normalize(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    std::size_t part = 0;  // start of the current part in `key`
    // Ends the current part: an empty one or "." is cut off again, any other gets its "/". A ".."
    // is kept as an ordinary name, so nothing is resolved upwards.
    auto end_part = [&] {
        const std::string_view p(key.data() + part, key.size() - part);
        if (p.empty() || p == ".") {
            key.resize(part);
        } else {
            key.push_back('/');
        }
        part = key.size();
    };
    for (char c : name) {
        if (c == '\\' || c == '/') {
            end_part();
        } else {
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    end_part();
    // "./A/Tex//x" has become "a/tex/x/" by now. A name made only of slashes and "." parts leaves
    // an empty key, which has nothing to pop.
    if (!key.empty()) key.pop_back();  // the "/" after the last part
    return key;
}

// The source alone decides; a change in the listed name does not count.
bool same(const Entry& a, const Entry& b) { return a.source == b.source; }

// What concurrent reads share, held by pointer so that a Vfs can move although a mutex cannot.
// Both containers are keyed by position in archives_, and a stored buffer stays for the life of
// the Cache.
struct Vfs::Cache {
    std::mutex mutex;
    std::condition_variable settled;           // an unpacking finished
    std::unordered_map<std::size_t, Buffer> buffers;
    std::unordered_set<std::size_t> unpacking;  // being unpacked by some thread now
};

Vfs::Vfs(fs::path root) : root_(std::move(root)), cache_(std::make_unique<Cache>()) {}
// The moves and the destructor are defined here, where Cache is complete, because destroying what
// a unique_ptr owns needs the full type. A Vfs that was moved from has no cache and must not be
// read.
Vfs::Vfs(Vfs&&) noexcept = default;
Vfs& Vfs::operator=(Vfs&&) noexcept = default;
Vfs::~Vfs() = default;

Result<Vfs> Vfs::open(const fs::path& folder) {
    Vfs vfs(folder);
    auto indexed = vfs.index(folder);
    if (!indexed) return fail(indexed.error());
    return vfs;
}

Result<void> Vfs::index(const fs::path& folder) {
    auto files = walk(folder);
    if (!files) return fail(files.error());
    // Directory order is unspecified and later entries replace earlier ones, so sorting fixes the
    // winner. "fx/sky.gro" comes before "fx.ccd", so a member sky.gro of that archive replaces the
    // loose file.
    std::sort(files->begin(), files->end(), [](const Found& a, const Found& b) { return path_less(a.rel, b.rel); });

    for (const Found& file : *files) {
        const std::string name = slashes(zvk_core::utf8_lossy(zvk_core::as_bytes(file.rel)));
        const bool archive = name.size() > 3 && zvk_core::ascii_lower(name.substr(name.size() - 4)) == ".ccd";
        if (!archive) {
            index_.insert_or_assign(normalize(name), Entry{name, File{file.path}});
            continue;
        }
        auto bytes = zvk_core::read_file(file.path);
        if (!bytes) return fail(Error::from_io(file.path, bytes.error()));
        auto dir = zvk_formats::ccd::Directory::parse(*bytes);
        if (!dir) return fail(Error::from_format(file.path, dir.error()));
        // Members of "fx.ccd" are laid below "fx/"; the archive file itself gets no entry.
        const std::string folder_name = name.substr(0, name.size() - 4) + "/";
        // The position the archive will take when pushed below; its members must carry exactly
        // this number, as blob uses it to index archives_.
        const std::size_t number = archives_.size();
        for (const zvk_formats::ccd::Member& m : dir->members) {
            std::string entry_name = folder_name + slashes(m.name);
            std::string key = normalize(entry_name);
            index_.insert_or_assign(std::move(key), Entry{std::move(entry_name), Member{number, m.offset, m.offset + m.size}});
        }
        archives_.push_back(Archive{file.path, std::move(*dir)});
    }
    return {};
}

Result<std::size_t> Vfs::add_overlay(const fs::path& folder) {
    // Indexing never removes a key, so comparing each entry with this copy finds every change; a
    // key replaced several times counts once.
    const Index before = index_;
    auto indexed = index(folder);
    if (!indexed) return fail(indexed.error());
    std::size_t changed = 0;
    for (const auto& [key, entry] : index_) {
        const auto old = before.find(key);
        if (old == before.end() || !same(old->second, entry)) ++changed;
    }
    return changed;
}

Result<Bytes> Vfs::read(std::string_view name) const {
    const auto found = index_.find(normalize(name));
    if (found == index_.end()) return fail(Error::not_found(std::string(name)));
    if (const auto* file = std::get_if<File>(&found->second.source)) {
        auto bytes = zvk_core::read_file(file->path);
        if (!bytes) return fail(Error::from_io(file->path, bytes.error()));
        // Taken before the move, since braces evaluate left to right and the size would otherwise
        // be read from a moved-from vector.
        const std::size_t size = bytes->size();
        return Bytes{std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), 0, size};
    }
    const Member& m = std::get<Member>(found->second.source);
    auto buffer = blob(m.archive);
    if (!buffer) return fail(buffer.error());
    // The result shares ownership of the unpacked archive, so the member is not copied and its
    // bytes stay valid for as long as the result lives.
    return Bytes{std::move(*buffer), m.start, m.end};
}

Result<Bytes> Vfs::read_range(std::string_view name, std::uint64_t offset, std::size_t length) const {
    const auto found = index_.find(normalize(name));
    if (found == index_.end()) return fail(Error::not_found(std::string(name)));
    if (const auto* file = std::get_if<File>(&found->second.source)) return read_file_range(file->path, offset, length);

    const Member& m = std::get<Member>(found->second.source);
    const std::size_t size = m.end - m.start;
    // Checked against the index entry first, so a bad range fails without unpacking the archive.
    if (offset > size || length > size - offset) return fail(range_error(archives_[m.archive].path, length, offset));
    auto buffer = blob(m.archive);
    if (!buffer) return fail(buffer.error());
    const std::size_t start = m.start + static_cast<std::size_t>(offset);
    return Bytes{std::move(*buffer), start, start + length};
}

bool Vfs::exists(std::string_view name) const { return index_.contains(normalize(name)); }

std::vector<std::string> Vfs::list_dir(std::string_view folder) const {
    std::string prefix = normalize(folder);
    // The "/" keeps "tex" from matching "texture/x"; an empty prefix stands for the top and
    // matches every key.
    if (!prefix.empty()) prefix.push_back('/');
    std::vector<std::string> names;
    // index_ is ordered by key, so the keys below the folder lie together from lower_bound on.
    // Those with a further "/" are deeper files and are passed over.
    for (auto it = index_.lower_bound(prefix); it != index_.end() && it->first.starts_with(prefix); ++it) {
        if (it->first.find('/', prefix.size()) == std::string::npos) names.push_back(it->second.name);
    }
    return names;
}

std::vector<std::string> Vfs::with_extension(std::string_view ext) const {
    const std::string suffix = "." + zvk_core::ascii_lower(ext);
    std::vector<std::string> names;
    for (const auto& [key, entry] : index_) {
        // Keys are lower case already, so lowering ext is enough to match any case.
        if (key.ends_with(suffix)) names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> Vfs::paths() const {
    std::vector<std::string> names;
    names.reserve(index_.size());
    for (const auto& [key, entry] : index_) names.push_back(entry.name);
    return names;
}

// Reads the archive file anew and applies the directory parsed by index, so the file must not
// change in between. It takes no lock; blob keeps two threads from unpacking the same archive.
Result<Buffer> Vfs::unpack(std::size_t archive) const {
    const Archive& a = archives_[archive];
    auto bytes = zvk_core::read_file(a.path);
    if (!bytes) return fail(Error::from_io(a.path, bytes.error()));
    auto blob = a.directory.unpack(*bytes);
    if (!blob) return fail(Error::from_format(a.path, blob.error()));
    return Buffer(std::make_shared<const std::vector<std::uint8_t>>(std::move(*blob)));
}

Result<Buffer> Vfs::blob(std::size_t archive) const {
    if (archive >= archives_.size()) return fail(Error::not_found(fmt::format("archive {}", archive)));
    Cache& cache = *cache_;
    std::unique_lock lock(cache.mutex);
    // A thread that finds the archive being unpacked waits (without the
    // lock) for that result instead of unpacking it a second time.
    for (;;) {
        // Looked up again after each wake, as notify_all also wakes threads waiting for other
        // archives, and the awaited unpacking may have failed.
        if (const auto it = cache.buffers.find(archive); it != cache.buffers.end()) return it->second;
        if (!cache.unpacking.contains(archive)) break;
        cache.settled.wait(lock);
    }
    // Marked under the same lock as the checks above, so just one thread claims the archive. The
    // lock is then dropped so that reads of other archives can go on.
    cache.unpacking.insert(archive);
    lock.unlock();

    // Clears the mark and wakes the waiters however unpacking ends; on
    // failure nothing is cached, so a later read tries again.
    struct Unpacking {
        Cache& cache;
        std::size_t archive;
        ~Unpacking() {
            const std::lock_guard relock(cache.mutex);
            cache.unpacking.erase(archive);
            cache.settled.notify_all();
        }
    };
    // Destroyed only after the buffer is stored, so woken waiters find it. Its destructor locks
    // the mutex, so the guard below must have ended by then; the braces of the if see to that.
    Unpacking mark{cache, archive};
    Result<Buffer> fresh = unpack(archive);
    if (fresh) {
        const std::lock_guard relock(cache.mutex);
        cache.buffers.emplace(archive, *fresh);
    }
    return fresh;
}

}  // namespace zvk_assets::vfs
