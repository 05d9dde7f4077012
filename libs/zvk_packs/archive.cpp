#include "zvk_packs/archive.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/texts.hpp"
#include "zvk_packs/walk.hpp"

namespace zvk_packs::archive {

namespace {

namespace fs = std::filesystem;

// 1980-01-01 00:00:00 as MS-DOS date and time: no file's own time may
// reach the archive.
constexpr zip_uint16_t entry_date = 0x0021;
constexpr zip_uint16_t entry_time = 0;
// Recorded as a plain readable file, whatever the folder's modes are.
constexpr zip_uint32_t entry_attributes = 0100644u << 16;
// zlib's default level; libzip's own default would be the slowest one.
constexpr zip_uint32_t deflate_level = 6;

constexpr std::array<std::string_view, 10> stored_extensions = {
    "png", "jpg", "mp4", "ogg", "zip", "glb", "jpeg", "ktx2", "woff2", "zvkpack",
};

Error at(const fs::path& path, std::string_view reason) {
    return Error{fmt::format("{}: {}", detail::shown(path), reason)};
}

std::string errno_text(int code) { return zvk_core::io_error_from_errno(code).text(); }

std::string zip_code_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

bool is_stored(const fs::path& file) {
    const std::string ext = file.extension().native();
    if (ext.empty()) return false;
    const std::string lower = zvk_core::ascii_lower(std::string_view(ext).substr(1));
    return std::find(stored_extensions.begin(), stored_extensions.end(), lower) != stored_extensions.end();
}

struct File {
    fs::path path;
    fs::path relative;
};

bool same_file(const fs::path& a, const fs::path& b) {
    if (a == b) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The regular files under the pack folder, links followed, leaving out
// hidden names and the archive being written. A folder reached through two
// paths is packed under both; a link back up the walk is not followed.
Result<std::vector<File>> collect(const fs::path& dir, const fs::path& archive, const fs::path& temp) {
    std::vector<File> files;
    std::optional<Error> failed;
    detail::walk(
        dir,
        [&](const detail::WalkEntry& e) {
            if (e.path.filename().native().starts_with(".")) return false;
            if (same_file(e.path, temp) || same_file(e.path, archive)) return false;
            if (fs::is_regular_file(e.status)) files.push_back({e.path, e.relative});
            return true;
        },
        [&](const fs::path& folder, std::error_code ec) {
            failed = at(folder, ec.message());
            return false;
        });
    if (failed) return zvk_core::fail(*failed);
    // Part by part, so everything in a folder "a" comes before "a.txt".
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.relative < b.relative; });
    return files;
}

std::string entry_name(const fs::path& relative) {
    std::string name = detail::shown(relative.generic_string());
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Opens the file once before the writer does, so that a file that cannot
// be read is reported under its own name.
Result<void> readable(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return zvk_core::fail(at(path, errno_text(errno)));
    ::close(fd);
    return {};
}

Result<void> add_entry(zip* z, const File& file, const fs::path& archive) {
    if (auto ok = readable(file.path); !ok) return ok;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(file.path.c_str(), 0, -1, &error);
    if (!source) {
        Error e = at(file.path, zip_error_strerror(&error));
        zip_error_fini(&error);
        return zvk_core::fail(e);
    }
    zip_error_fini(&error);
    const zip_int64_t index = zip_file_add(z, entry_name(file.relative).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return zvk_core::fail(at(archive, zip_strerror(z)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // libzip marks an entry for 64-bit sizes by itself once the file's
    // size, known from the file system before writing, needs it.
    if (zip_set_file_compression(z, i, is_stored(file.path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, deflate_level) != 0 ||
        zip_file_set_dostime(z, i, entry_time, entry_date, 0) != 0 ||
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, entry_attributes) != 0)
        return zvk_core::fail(at(archive, zip_strerror(z)));
    return {};
}

Result<void> write_archive(const std::vector<File>& files, const fs::path& temp, const fs::path& archive) {
    int code = 0;
    zip* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return zvk_core::fail(at(archive, zip_code_text(code)));
    for (const File& file : files) {
        if (auto ok = add_entry(z, file, archive); !ok) {
            zip_discard(z);
            return ok;
        }
    }
    if (zip_close(z) != 0) {
        Error e = at(archive, zip_strerror(z));
        zip_discard(z);
        return zvk_core::fail(e);
    }
    return {};
}

// What an archive may hold before anything of it is unpacked: a zip
// bomb is refused by its central directory.
constexpr zip_uint64_t max_entries = 100'000;
constexpr zip_uint64_t max_declared = zip_uint64_t{16} << 30;
// A manifest is a few lines: one that declares more is not read into memory
// (the launcher reads the manifests of downloaded archives).
constexpr zip_uint64_t max_manifest = zip_uint64_t{1} << 20;

std::optional<zip_uint64_t> declared_size(zip* z, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    return st.size;
}

std::string entry_shown(zip* z, zip_uint64_t index) {
    const char* stored = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
    return stored ? stored : "";
}

Error inflates_past(zip* z, zip_uint64_t index, const fs::path& archive_path) {
    return at(archive_path, fmt::format("{} unpacks to more than its declared size", entry_shown(z, index)));
}

Result<std::string> read_entry(zip* z, zip_uint64_t index, const fs::path& archive_path) {
    const auto declared = declared_size(z, index);
    if (!declared) return zvk_core::fail(at(archive_path, zip_strerror(z)));
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) return zvk_core::fail(at(archive_path, zip_strerror(z)));
    std::string text;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            Error e = at(archive_path, zip_file_strerror(f));
            zip_fclose(f);
            return zvk_core::fail(e);
        }
        if (n == 0) break;
        if (text.size() + static_cast<std::size_t>(n) > *declared) {
            zip_fclose(f);
            return zvk_core::fail(inflates_past(z, index, archive_path));
        }
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(f);
    return text;
}

bool is_link(zip* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Makes the folder and those above it up to the staging folder, noting
// each for the flush before the swap.
Result<void> make_folders(const fs::path& folder, std::set<fs::path>& folders) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return zvk_core::fail(at(folder, ec.message()));
    folders.insert(folder);
    return {};
}

Result<void> sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return zvk_core::fail(at(folder, errno_text(errno)));
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0) return zvk_core::fail(at(folder, errno_text(error)));
    return {};
}

// Streams one entry into a new file, flushed to the disk; the zip reader
// tests the checksum, and an entry that inflates past its declared size is
// stopped there.
Result<void> unpack_file(zip* z, zip_uint64_t index, const fs::path& dest, const fs::path& archive_path,
                         std::set<fs::path>& folders) {
    const auto declared = declared_size(z, index);
    if (!declared) return zvk_core::fail(at(archive_path, zip_strerror(z)));
    if (auto ok = make_folders(dest.parent_path(), folders); !ok) return ok;
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) return zvk_core::fail(at(archive_path, zip_strerror(z)));
    // No O_NOFOLLOW is needed: nothing in the fresh folder is a link.
    const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        zip_fclose(f);
        return zvk_core::fail(at(dest, errno_text(errno)));
    }
    std::array<char, 1 << 16> buffer;
    Result<void> result;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            result = zvk_core::fail(at(dest, zip_file_strerror(f)));
            break;
        }
        if (n == 0) break;
        total += static_cast<zip_uint64_t>(n);
        if (total > *declared) {
            result = zvk_core::fail(inflates_past(z, index, archive_path));
            break;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n) - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                result = zvk_core::fail(at(dest, errno_text(errno)));
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        if (!result) break;
    }
    zip_fclose(f);
    if (result && ::fsync(fd) != 0) result = zvk_core::fail(at(dest, errno_text(errno)));
    if (::close(fd) != 0 && result) result = zvk_core::fail(at(dest, errno_text(errno)));
    return result;
}

// Refuses, from the central directory alone, an archive of too many
// entries or whose entries declare too much in all.
Result<void> check_bounds(zip* z, const fs::path& archive_path) {
    const zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0) return zvk_core::fail(at(archive_path, zip_strerror(z)));
    const auto entries = static_cast<zip_uint64_t>(count);
    if (entries > max_entries)
        return zvk_core::fail(at(archive_path, fmt::format("{} entries, more than the {} a pack may hold", entries, max_entries)));
    zip_uint64_t declared = 0;
    for (zip_uint64_t index = 0; index < entries; ++index) {
        const auto size = declared_size(z, index);
        if (!size) return zvk_core::fail(at(archive_path, zip_strerror(z)));
        declared += std::min(*size, max_declared + 1);
        if (declared > max_declared)
            return zvk_core::fail(at(archive_path, "its entries unpack to more than 16 GiB in all"));
    }
    return {};
}

Result<void> unpack(zip* z, const fs::path& temp, const fs::path& archive_path) {
    std::set<fs::path> folders;
    if (auto ok = make_folders(temp, folders); !ok) return ok;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    std::set<fs::path> written;
    for (zip_int64_t k = 0; k < count; ++k) {
        const auto index = static_cast<zip_uint64_t>(k);
        const char* stored = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
        const std::string name = stored ? stored : "";
        const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        const auto safe = stored ? safe_path(name) : std::nullopt;
        if (!safe || (!folder && safe->empty()))
            return zvk_core::fail(at(archive_path, fmt::format("{} points outside the pack", name)));
        if (is_link(z, index))
            return zvk_core::fail(at(archive_path, fmt::format("{} is a link, which a pack cannot hold", name)));
        const fs::path dest = temp / *safe;
        if (folder) {
            if (auto ok = make_folders(dest, folders); !ok) return ok;
            continue;
        }
        // A second entry for a path must not replace the first, least of
        // all the "pack.ron" that was checked.
        if (!written.insert(*safe).second)
            return zvk_core::fail(at(archive_path, fmt::format("{} is in the archive twice", name)));
        if (auto ok = unpack_file(z, index, dest, archive_path, folders); !ok) return ok;
    }
    // Every folder made, and each one's parents up to the staging folder,
    // reaches the disk before the swap: after a crash the pack's folder
    // holds the old pack or the whole new one.
    std::set<fs::path> all;
    for (const fs::path& folder : folders)
        for (fs::path f = folder; f.native().size() >= temp.native().size(); f = f.parent_path()) {
            if (!all.insert(f).second) break;
            if (f == temp) break;
        }
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto ok = sync_folder(*it); !ok) return ok;
    return {};
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The id of ".{id}.installing" or ".{id}.replaced".
std::optional<std::string_view> working_id(std::string_view name) {
    if (!name.starts_with('.')) return std::nullopt;
    for (const std::string_view suffix : {".installing", ".replaced"})
        if (name.size() > suffix.size() + 1 && name.ends_with(suffix))
            return name.substr(1, name.size() - 1 - suffix.size());
    return std::nullopt;
}

// An old version left behind costs only space, as the library never takes
// the installer's folders for packs; `recover` tries again next time.
void remove_or_say(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) fmt::print(stderr, "packs: {} is left over: {}\n", path.string(), ec.message());
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The file systems that cannot swap two names in one step say so thus.
bool exchange_refused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// The swap itself reaches the disk; a failure here changes nothing that
// is already in place.
void sync_quietly(const fs::path& folder) { (void)sync_folder(folder); }

// Puts the unpacked folder in place of the installed one without ever
// leaving the pack lost: the two swap names in one step where the file
// system can; else the old folder is moved aside, and back when the new
// one cannot take its place (a kill between the two is mended by `recover`).
Result<void> replace_folder(const fs::path& temp, const fs::path& target, const fs::path& aside) {
    std::error_code ec;
    const bool had_old = present(target);
    if (had_old) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            sync_quietly(target.parent_path());
            remove_or_say(temp);  // now the old version
            return {};
        }
        const int error = errno;
        if (!exchange_refused(error)) return zvk_core::fail(at(target, errno_text(error)));
        remove_quietly(aside);
        fs::rename(target, aside, ec);
        if (ec) return zvk_core::fail(at(target, ec.message()));
    }
    fs::rename(temp, target, ec);
    if (ec) {
        Error e = at(target, ec.message());
        if (had_old) {
            std::error_code back;
            fs::rename(aside, target, back);
        }
        return zvk_core::fail(e);
    }
    sync_quietly(target.parent_path());
    if (had_old) remove_or_say(aside);
    return {};
}

}  // namespace

void Zip::Close::operator()(zip* z) const { zip_discard(z); }

Result<Zip> Zip::open(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return zvk_core::fail(at(path, errno_text(errno)));
    ::close(fd);
    int code = 0;
    zip* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) return zvk_core::fail(at(path, zip_code_text(code)));
    Zip out;
    out.zip_.reset(z);
    return out;
}

std::string default_name(const Manifest& manifest) { return fmt::format("{}-{}.zvkpack", manifest.id, manifest.version); }

std::optional<fs::path> safe_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    // A leading drive (C:) or root is dropped: the rest of the name is read
    // from the pack's own top.
    const char drive = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
    if (name.size() >= 2 && name[1] == ':' && drive >= 'a' && drive <= 'z') name.remove_prefix(2);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    fs::path out;
    for (const std::string_view part : parts)
        out /= std::string(part);
    return out;
}

Result<Built> build(const fs::path& pack_dir, const fs::path& output) {
    auto pack = Pack::open(pack_dir);
    if (!pack) return zvk_core::fail(pack.error());
    Built built;
    std::string errors;
    for (const Finding& f : check(*pack)) {
        if (f.severity == Severity::Error) {
            if (!errors.empty()) errors += '\n';
            errors += f.text;
        } else {
            built.warnings.push_back(f.text);
        }
    }
    if (!errors.empty()) return zvk_core::fail(Error{errors});

    std::error_code ec;
    built.archive = fs::is_directory(output, ec) ? output / default_name(pack->manifest) : output;
    const fs::path temp = zvk_core::with_extension(built.archive, ".zvkpack.part");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return zvk_core::fail(at(built.archive, errno_text(errno)));
    ::close(fd);

    auto files = collect(pack_dir, built.archive, temp);
    if (!files) return zvk_core::fail(files.error());
    if (auto ok = write_archive(*files, temp, built.archive); !ok) return zvk_core::fail(ok.error());
    fs::rename(temp, built.archive, ec);
    if (ec) return zvk_core::fail(at(built.archive, ec.message()));
    return built;
}

Result<Manifest> read(const Zip& archive, const fs::path& archive_path) {
    zip* z = archive.handle();
    const zip_int64_t index = zip_name_locate(z, "pack.ron", 0);
    if (index < 0) return zvk_core::fail(at(archive_path, "no pack.ron at the top"));
    if (const auto size = declared_size(z, static_cast<zip_uint64_t>(index)); size && *size > max_manifest)
        return zvk_core::fail(at(archive_path, fmt::format("pack.ron is larger than {} bytes", max_manifest)));
    auto text = read_entry(z, static_cast<zip_uint64_t>(index), archive_path);
    if (!text) return zvk_core::fail(text.error());
    if (zvk_core::utf8_lossy(zvk_core::as_bytes(*text)) != *text)
        return zvk_core::fail(at(archive_path, "stream did not contain valid UTF-8"));
    auto manifest = Manifest::parse(*text);
    if (!manifest) return zvk_core::fail(at(archive_path, manifest.error().text()));
    return std::move(*manifest);
}

void recover(const fs::path& packs_dir, std::string_view id) {
    const fs::path target = packs_dir / id;
    const fs::path aside = packs_dir / fmt::format(".{}.replaced", id);
    if (const fs::path temp = packs_dir / fmt::format(".{}.installing", id); present(temp)) remove_or_say(temp);
    if (!present(aside)) return;
    if (!present(target)) {
        std::error_code ec;
        fs::rename(aside, target, ec);
        return;
    }
    remove_or_say(aside);
}

bool working_folder(std::string_view name) { return working_id(name).has_value(); }

void recover_all(const fs::path& packs_dir) {
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(packs_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const auto id = working_id(name)) ids.emplace_back(*id);
    }
    for (const std::string& id : ids) recover(packs_dir, id);
}

Result<Manifest> manifest(const fs::path& archive_path) {
    auto archive = Zip::open(archive_path);
    if (!archive) return zvk_core::fail(archive.error());
    return read(*archive, archive_path);
}

Result<Pack> install(const fs::path& archive_path, const fs::path& packs_dir) {
    auto archive = Zip::open(archive_path);
    if (!archive) return zvk_core::fail(archive.error());
    if (auto ok = check_bounds(archive->handle(), archive_path); !ok) return zvk_core::fail(ok.error());
    auto manifest = read(*archive, archive_path);
    if (!manifest) return zvk_core::fail(manifest.error());

    std::error_code ec;
    fs::create_directories(packs_dir, ec);
    if (ec) return zvk_core::fail(at(packs_dir, ec.message()));
    const fs::path target = packs_dir / manifest->id;
    const fs::path temp = packs_dir / fmt::format(".{}.installing", manifest->id);
    const fs::path aside = packs_dir / fmt::format(".{}.replaced", manifest->id);
    recover(packs_dir, manifest->id);

    if (auto ok = unpack(archive->handle(), temp, archive_path); !ok) {
        remove_quietly(temp);
        return zvk_core::fail(ok.error());
    }
    if (auto ok = replace_folder(temp, target, aside); !ok) {
        remove_quietly(temp);
        return zvk_core::fail(ok.error());
    }
    return Pack::open(target);
}

}  // namespace zvk_packs::archive
