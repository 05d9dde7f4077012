#pragma once
// The read-only view of the old game's data folder: loose files and the
// members of its ".ccd" archives under one case-insensitive "/" name space,
// with overlay folders laid over it.
//
// Threads: `read`, `read_range`, `exists`, `list_dir`, `with_extension` and
// `blob` may be called from any number of threads at once. `add_overlay`
// needs exclusive access: no other call may run meanwhile. The only state
// reads change is the cache of unpacked archives, behind one mutex that is
// never held while a file is read or unpacked.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zvk_core/files.hpp"
#include "zvk_core/result.hpp"
#include "zvk_formats/ccd.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_assets::vfs {

using Buffer = std::shared_ptr<const std::vector<std::uint8_t>>;

// The contents of one file: a view [start, end) of a shared immutable
// buffer. Members of one archive share its unpacked buffer.
struct Bytes {
    Buffer buffer;
    std::size_t start = 0;
    std::size_t end = 0;

    std::span<const std::uint8_t> view() const {
        if (!buffer) return {};
        return std::span<const std::uint8_t>(*buffer).subspan(start, end - start);
    }
    std::span<const std::uint8_t> operator*() const { return view(); }
    operator std::span<const std::uint8_t>() const { return view(); }
    const std::uint8_t* data() const { return view().data(); }
    std::size_t size() const { return end - start; }
    bool empty() const { return start == end; }
};

struct Error {
    enum class Kind { Io, Format, NotFound };
    Kind kind = Kind::Io;
    std::filesystem::path path;         // Io, Format
    zvk_core::IoError io;               // Io
    zvk_formats::util::Error format;    // Format
    std::string subject;                // NotFound

    static Error from_io(std::filesystem::path path, zvk_core::IoError io);
    static Error from_format(std::filesystem::path path, zvk_formats::util::Error format);
    static Error not_found(std::string subject);

    std::string text() const;
};

template <class T>
using Result = zvk_core::Result<T, Error>;

// A loose file on disk.
struct File {
    std::filesystem::path path;
    bool operator==(const File&) const = default;
};

// A byte range of an archive's unpacked contents.
struct Member {
    std::size_t archive = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Member&) const = default;
};

using Source = std::variant<File, Member>;

struct Entry {
    std::string name;  // as found on disk, "/" separators
    Source source;
};

struct Archive {
    std::filesystem::path path;
    zvk_formats::ccd::Directory directory;
};

using Index = std::map<std::string, Entry>;

// The key of a name: "\" to "/", ASCII lower case, empty and "." parts
// dropped (so leading "./" and "/" go too); ".." stays.
std::string normalize(std::string_view name);

// True when both entries come from the same place; names are not compared.
bool same(const Entry& a, const Entry& b);

class Vfs {
public:
    static Result<Vfs> open(const std::filesystem::path& folder);

    Vfs(Vfs&&) noexcept;
    Vfs& operator=(Vfs&&) noexcept;
    ~Vfs();

    // Lays `folder` over what is there; returns how many names it added or
    // changed. Entries indexed before a failure stay.
    Result<std::size_t> add_overlay(const std::filesystem::path& folder);

    Result<Bytes> read(std::string_view name) const;
    // Exactly `length` bytes at `offset` of the file; a loose file is not
    // read whole.
    Result<Bytes> read_range(std::string_view name, std::uint64_t offset, std::size_t length) const;
    bool exists(std::string_view name) const;
    // Entry names directly inside `folder` ("" is the top level), key order.
    std::vector<std::string> list_dir(std::string_view folder) const;
    // Entry names of every key ending in "." and `ext`, key order.
    std::vector<std::string> with_extension(std::string_view ext) const;
    // Every entry name, overlays included, in key order.
    std::vector<std::string> paths() const;

    // An archive's unpacked contents, unpacked on first use and kept.
    Result<Buffer> blob(std::size_t archive) const;

    const std::filesystem::path& root() const { return root_; }
    const std::vector<Archive>& archives() const { return archives_; }
    const Index& index() const { return index_; }

private:
    struct Cache;

    explicit Vfs(std::filesystem::path root);
    Result<void> index(const std::filesystem::path& folder);
    Result<Buffer> unpack(std::size_t archive) const;

    std::filesystem::path root_;
    std::vector<Archive> archives_;
    Index index_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace zvk_assets::vfs
