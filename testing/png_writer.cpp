/*
 * Produces PNG bytes in memory in two independent ways. One packs the samples into scanlines and
 * lets libpng encode them, its output arriving through a callback that appends to a vector. The
 * other puts signature, lengths and CRCs together by hand and never looks at what the chunks mean,
 * so malformed headers pass through as given.
 */
#include "testing/png_writer.hpp"

#include <png.h>

#include <cstring>

namespace zvk_testing {
namespace {

void on_write(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// The vector needs no flushing, but given no function here libpng would use its default, which
// takes the io pointer for a FILE.
void on_flush(png_structp) {}

// Samples per pixel, not bytes; a palette pixel is a single index.
int channels_of(int color_type) {
    switch (color_type) {
    case 0: case 3: return 1;
    case 2: return 3;
    case 4: return 2;
    default: return 4;
    }
}

// Rows in the file's own packing: several samples a byte below 8 bits,
// big-endian pairs at 16.
std::vector<std::vector<std::uint8_t>> pack_rows(const PngPicture& p) {
    const int per_pixel = channels_of(p.color_type);
    const std::size_t per_row = std::size_t{p.width} * per_pixel;
    std::vector<std::vector<std::uint8_t>> rows(p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        auto& row = rows[y];
        // Rounded up so that each row starts on a whole byte: three 2-bit samples are 6 bits, one
        // byte. The zero fill matters because the packing below only sets bits.
        row.assign((per_row * p.bit_depth + 7) / 8, 0);
        for (std::size_t i = 0; i < per_row; ++i) {
            const std::uint16_t v = p.samples[y * per_row + i];
            if (p.bit_depth == 16) {
                row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<std::uint8_t>(v);
            } else if (p.bit_depth == 8) {
                row[i] = static_cast<std::uint8_t>(v);
            } else {
                const std::size_t bit = i * p.bit_depth;
                // The leftmost sample takes the highest bits. At depth 2 the second sample has bit
                // 2 and shifts by 8 - 2 - 2 = 4. A value beyond the depth would spill into its
                // left neighbour.
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - p.bit_depth - bit % 8));
            }
        }
    }
    return rows;
}

bool write_all(png_structp png, png_infop info, const PngPicture& p, png_colorp palette, png_bytep alphas,
               png_color_16p key, png_bytepp rows) {
    // libpng reports an error by jumping back here. The vectors live in the caller, so the jump
    // skips no destructors.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, p.width, p.height, p.bit_depth, p.color_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (p.color_type == 3) png_set_PLTE(png, info, palette, static_cast<int>(p.palette.size()));
    if (!p.transparency.empty()) {
        png_set_tRNS(png, info, alphas, static_cast<int>(p.transparency.size()), key);
    }
    png_write_info(png, info);
    // Takes whole rows for interlaced pictures too; libpng runs the Adam7 passes over them itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// The bare CRC step, one bit at a time: the subtraction gives a mask of all ones when the low bit
// is set, else zero. The caller supplies the initial value and the final inversion.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return crc;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> write_png(const PngPicture& p) {
    std::vector<std::uint8_t> out;
    auto rows = pack_rows(p);
    std::vector<png_bytep> row_pointers;
    // These point into the rows, which must stay in place until the image is written.
    for (auto& row : rows) row_pointers.push_back(row.data());
    std::vector<png_color> palette;
    for (const auto& c : p.palette) palette.push_back(png_color{c[0], c[1], c[2]});
    std::vector<png_byte> alphas;
    png_color_16 key{};
    if (p.color_type == 3) {
        for (std::uint16_t a : p.transparency) alphas.push_back(static_cast<png_byte>(a));
    } else if (!p.transparency.empty()) {
        // Grey and RGB share the first value, as libpng reads only the fields that fit the colour
        // type.
        key.gray = p.transparency[0];
        key.red = p.transparency[0];
        key.green = p.transparency.size() > 1 ? p.transparency[1] : 0;
        key.blue = p.transparency.size() > 2 ? p.transparency[2] : 0;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, on_write, on_flush);
    const bool ok = write_all(png, info, p, palette.data(), alphas.empty() ? nullptr : alphas.data(), &key,
                              row_pointers.data());
    // Reached on success and on error alike, since the jump ends inside the helper. A failed
    // file's partial bytes are dropped, so an empty result means failure.
    png_destroy_write_struct(&png, &info);
    if (!ok) out.clear();
    return out;
}

std::vector<std::uint8_t> png_from_chunks(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const auto& [type, data] : chunks) {
        put_be32(out, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        // The CRC covers type and data but not the length, hence a start taken after the length is
        // written.
        put_be32(out, crc32(&out[start], out.size() - start, 0xffffffffu) ^ 0xffffffffu);
    }
    return out;
}

}  // namespace zvk_testing
