/*
 * Writes named blocks of bytes as files below a root folder, making parent folders on the way. The
 * first error is kept and turns later puts into no-ops, so a caller can issue a whole run of
 * writes and ask status() once at the end.
 */
#include "testing/game_data/sink.hpp"

#include <fmt/format.h>

#include "zvk_core/files.hpp"

namespace zvk_testing::game_data {

void Sink::put(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return;
    const std::filesystem::path path = root_ / std::filesystem::path(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error_ = fmt::format("{}: {}", path.parent_path().string(), ec.message());
        return;
    }
    if (auto written = zvk_core::write_atomic(path, zvk_core::with_extension(path, ".part"), bytes); !written)
        error_ = fmt::format("{}: {}", path.string(), written.error().text());
}

void Sink::put_text(std::string_view name, std::string_view text) {
    put(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void Sink::fail(std::string message) {
    // An empty error_ means no failure, so an empty message leaves the sink open.
    if (error_.empty()) error_ = std::move(message);
}

zvk_core::Result<void, std::string> Sink::status() const {
    if (!error_.empty()) return tl::unexpected(error_);
    return {};
}

}  // namespace zvk_testing::game_data
