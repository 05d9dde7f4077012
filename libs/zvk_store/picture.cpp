/*
 * Decodes PNG and JPEG pictures to RGBA pixels and answers either with their type or with a new
 * PNG made from them. `decode` picks the decoder by the first bytes, and the decoder asks a
 * `SizeRule` once the header is read and before room for the pixels is taken. The two public
 * functions differ in the rule they pass and in what they do with the pixels. Failures come back
 * as texts and pass up unchanged.
 */
#include "zvk_store/picture.hpp"

#include <fmt/format.h>
#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <optional>
#include <vector>

namespace zvk_store {
namespace {

// `rgba` holds four bytes per pixel, with the rows following each other without padding.
struct Decoded {
    std::string type;  // "image/png" or "image/jpeg"
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Says why a picture of this size is refused, or nothing. Asked before any
// pixel is decoded.
using SizeRule = std::optional<std::string> (*)(unsigned w, unsigned h);

zvk_core::Result<Decoded, std::string> decode_png(std::string_view bytes, SizeRule rule) {
    png_image image{};
    // libpng needs the version set before the first call, and the rest of the struct zeroed.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return zvk_core::fail(fmt::format("The PNG does not read: {}", image.message));
    // A header that claims a huge picture is refused here, before a buffer of that size is made.
    // The read has begun by now, so `image` must be freed by hand.
    if (auto why = rule(image.width, image.height)) {
        png_image_free(&image);
        return zvk_core::fail(*why);
    }
    image.format = PNG_FORMAT_RGBA;
    Decoded d{"image/png", image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 tells libpng that the rows are packed tightly, which matches the size from
    // `PNG_IMAGE_SIZE`.
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
        std::string text = image.message;
        png_image_free(&image);
        return zvk_core::fail(fmt::format("The PNG does not read: {}", text));
    }
    return d;
}

zvk_core::Result<Decoded, std::string> decode_jpeg(std::string_view bytes, SizeRule rule) {
    // The handle is destroyed on every return path by its deleter.
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return zvk_core::fail(std::string("The JPEG decoder did not start."));
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj.get(), data, size, &w, &h, &subsampling, &colourspace) != 0)
        return zvk_core::fail(fmt::format("The JPEG does not read: {}", tjGetErrorStr2(tj.get())));
    // The sizes come as signed numbers and are tested before the casts, as a negative one would
    // turn into a huge unsigned one.
    if (w <= 0 || h <= 0) return zvk_core::fail(std::string("The JPEG does not read: no pixels"));
    if (auto why = rule(static_cast<unsigned>(w), static_cast<unsigned>(h))) return zvk_core::fail(*why);
    Decoded d{"image/jpeg", static_cast<unsigned>(w), static_cast<unsigned>(h),
              std::vector<unsigned char>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    // turbojpeg returns nonzero for warnings as well; only a fatal error refuses the picture.
    if (tjDecompress2(tj.get(), data, size, d.rgba.data(), w, 0, h, TJPF_RGBA, 0) != 0 &&
        tjGetErrorCode(tj.get()) == TJERR_FATAL)
        return zvk_core::fail(fmt::format("The JPEG does not read: {}", tjGetErrorStr2(tj.get())));
    return d;
}

zvk_core::Result<Decoded, std::string> decode(std::string_view bytes, SizeRule rule) {
    // The bytes themselves decide the type. The size is tested first, so text too short for the
    // signature reaches neither decoder.
    if (bytes.size() >= 8 && bytes.substr(0, 4) == "\x89PNG") return decode_png(bytes, rule);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xD8") return decode_jpeg(bytes, rule);
    return zvk_core::fail(std::string("Choose a PNG or JPEG picture."));
}

// Like every `SizeRule`, returns nothing when the size is accepted and the reason when it is not.
std::optional<std::string> exactly_the_side(unsigned w, unsigned h) {
    if (w == picture_side && h == picture_side) return std::nullopt;
    return fmt::format("The picture is {} x {} pixels; it must be {} x {}.", w, h, picture_side, picture_side);
}

std::optional<std::string> at_most_the_largest(unsigned w, unsigned h) {
    if (w <= largest_reencoded_side && h <= largest_reencoded_side) return std::nullopt;
    return fmt::format("The picture is {} x {} pixels, larger than {} on a side.", w, h, largest_reencoded_side);
}

}  // namespace

// The pixels are decoded although only the type is returned, so damage behind a good header can be
// found.
zvk_core::Result<std::string, std::string> check_picture(std::string_view bytes) {
    auto d = decode(bytes, &exactly_the_side);
    if (!d) return zvk_core::fail(d.error());
    return d->type;
}

// Only the size and the pixels go into the new file; metadata or extra bytes in the input are left
// behind.
zvk_core::Result<std::string, std::string> reencode_picture(std::string_view bytes) {
    auto d = decode(bytes, &at_most_the_largest);
    if (!d) return zvk_core::fail(d.error());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = d->width;
    image.height = d->height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out how many bytes are needed; the second call
    // writes them.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, d->rgba.data(), 0, nullptr))
        return zvk_core::fail(fmt::format("The PNG does not write: {}", image.message));
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, d->rgba.data(), 0, nullptr))
        return zvk_core::fail(fmt::format("The PNG does not write: {}", image.message));
    // The second call sets `size` to the bytes it really wrote, so the string is cut to that.
    out.resize(size);
    return out;
}

}  // namespace zvk_store
