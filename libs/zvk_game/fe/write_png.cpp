/*
 * Turns RGBA pixels into an opaque PNG in memory and writes bytes to a path, giving a failure back
 * as text. write_png sets alpha, encodes and passes the result to write_output, which can also be
 * called alone with finished bytes. The path is opened only once encoding has succeeded.
 */
#include "zvk_game/fe/write_png.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>

#include "zvk_assets/png_encode.hpp"
#include "zvk_core/files.hpp"

namespace zvk_game::fe {

zvk_core::Result<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                              std::uint32_t height, std::vector<std::uint8_t> pixels) {
    // Counted in 64 bits: 32768 x 32768 x 4 is 2^32, which 32 bits would wrap to 0. On a mismatch
    // the pixels go on untouched and the encoder gives the error.
    if (pixels.size() == std::uint64_t{width} * height * 4) {
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    }
    // Encoded whole first, so a picture the encoder refuses leaves no file.
    auto png = zvk_assets::png::encode_rgba(width, height, pixels);
    if (!png) return tl::make_unexpected(std::move(png.error()));

    return write_output(path, *png);
}

zvk_core::Result<void, std::string> write_output(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes) {
    const auto file_error = [&](int code) {
        return tl::make_unexpected(fmt::format("{}: {}", path.string(), zvk_core::io_error_from_errno(code).text()));
    };
    // A plain write, not a rename over the file: the path may be a device.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return file_error(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes with some still left counts as EIO; otherwise the loop could go round
        // forever.
        if (n <= 0) {
            // Taken before the close, which may change errno.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return file_error(code);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return file_error(errno);
    return {};
}

}  // namespace zvk_game::fe
