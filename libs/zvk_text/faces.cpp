#include "zvk_text/faces.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_text/face_handle.hpp"

namespace zvk_text {
namespace {

// Far above any real font; it bounds what a stray name can cost.
constexpr std::uint64_t largest_face = std::uint64_t{256} << 20;

std::string shown(const std::filesystem::path& path) {
    return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native()));
}

Error not_a_font(const std::filesystem::path& path) {
    return Error{fmt::format("{}: not a font that the font reader can read", shown(path))};
}

}  // namespace

zvk_core::Result<std::shared_ptr<const Face>, Error> Faces::load(const std::filesystem::path& path) {
    if (const auto found = faces_.find(path); found != faces_.end()) return found->second;

    auto bytes = zvk_core::read_regular_file(path, largest_face);
    if (!bytes) {
        // Devices, pipes, folders and huge files are no fonts; other
        // failures are the system's.
        const int code = bytes.error().code;
        if (code == 0 || code == EFBIG || code == EISDIR) return zvk_core::fail(not_a_font(path));
        return zvk_core::fail(Error{fmt::format("{}: {}", shown(path), bytes.error().text())});
    }
    auto face = std::make_shared<Face>(Face{path, std::move(*bytes), faces_.size()});
    if (!detail::FaceHandle::open(detail::new_library(), face)) return zvk_core::fail(not_a_font(path));
    faces_.emplace(path, face);
    return std::shared_ptr<const Face>(std::move(face));
}

}  // namespace zvk_text
