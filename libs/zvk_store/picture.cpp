#include "zvk_store/picture.hpp"

#include <fmt/format.h>
#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace zvk_store {
namespace {

std::string wrong_size(unsigned w, unsigned h) {
    return fmt::format("The picture is {} x {} pixels; it must be {} x {}.", w, h, picture_side, picture_side);
}

zvk_core::Result<std::string, std::string> check_png(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return zvk_core::fail(fmt::format("The PNG does not read: {}", image.message));
    if (image.width != picture_side || image.height != picture_side) {
        const unsigned w = image.width, h = image.height;
        png_image_free(&image);
        return zvk_core::fail(wrong_size(w, h));
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string text = image.message;
        png_image_free(&image);
        return zvk_core::fail(fmt::format("The PNG does not read: {}", text));
    }
    return std::string("image/png");
}

zvk_core::Result<std::string, std::string> check_jpeg(std::string_view bytes) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return zvk_core::fail(std::string("The JPEG decoder did not start."));
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj.get(), data, size, &w, &h, &subsampling, &colourspace) != 0)
        return zvk_core::fail(fmt::format("The JPEG does not read: {}", tjGetErrorStr2(tj.get())));
    if (w != static_cast<int>(picture_side) || h != static_cast<int>(picture_side))
        return zvk_core::fail(wrong_size(static_cast<unsigned>(w), static_cast<unsigned>(h)));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (tjDecompress2(tj.get(), data, size, pixels.data(), w, 0, h, TJPF_RGBA, 0) != 0 &&
        tjGetErrorCode(tj.get()) == TJERR_FATAL)
        return zvk_core::fail(fmt::format("The JPEG does not read: {}", tjGetErrorStr2(tj.get())));
    return std::string("image/jpeg");
}

}  // namespace

zvk_core::Result<std::string, std::string> check_picture(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 4) == "\x89PNG") return check_png(bytes);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xD8") return check_jpeg(bytes);
    return zvk_core::fail(std::string("Choose a PNG or JPEG picture."));
}

}  // namespace zvk_store
