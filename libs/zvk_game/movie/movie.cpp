/*
 * Turns one movie of the game data into a single output file. The movie is read and parsed once;
 * then the extension of the output path chooses between decoding every picture into raw planes,
 * decoding the sound, or decoding the one picture at the requested time. The helpers return errors
 * as text and the command passes them to `fail`. Each result is used right after its check, so
 * `fail` must not return. Progress goes to standard error.
 */
#include "zvk_game/movie/movie.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/schl.hpp"
#include "zvk_formats/tqi.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/program/fail.hpp"

namespace zvk_game::movie {

namespace {

// The second name is the output's own with ".part" added, so it lies in the same directory. Errors
// name the final path.
zvk_core::Result<void, std::string> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (auto written = zvk_core::write_atomic(path, path + ".part", bytes); !written)
        return tl::make_unexpected(fmt::format("{}: {}", path, written.error().text()));
    return {};
}

// Keeps the picture of the returned pair, drops the other half, and puts the frame number in front
// of an error.
zvk_core::Result<zvk_formats::tqi::Frame, std::string> decoded(const zvk_formats::tqi::Movie& movie, std::size_t index) {
    auto frame = movie.frame_and_bits(index);
    if (!frame) return tl::make_unexpected(fmt::format("frame {}: {}", index, frame.error().text()));
    return std::move(frame->first);
}

}  // namespace

Output output_of(std::string_view path) {
    // extension() keeps the dot and takes the last part only: "a.wav.png" gives ".png". A name
    // that is just ".wav" has no extension and becomes a PNG.
    const std::string extension = zvk_core::ascii_lower(std::filesystem::path(path).extension().string());
    if (extension == ".yuv") return Output::Yuv;
    if (extension == ".wav") return Output::Wav;
    return Output::Png;
}

std::size_t picture_at(double seconds, std::size_t count) {
    // The saturating cast keeps infinities and huge times in range, where a plain cast would be
    // undefined. For 0.039 s the product is 0.975, cut to picture 0; 0.04 s gives picture 1.
    const auto index = zvk_core::saturating_cast<std::int64_t>(seconds * 25);
    // A count of 0 must leave here, because count - 1 below would wrap to the largest value.
    if (index <= 0 || count == 0) return 0;
    return std::min(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(count - 1));
}

void movie(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (args.words.empty()) fail("movie needs a file");
    if (!args.out) fail("movie needs --out FILE.png|.yuv|.wav");
    const std::string& name = args.words.front();
    const std::string& out = *args.out;

    auto bytes = vfs.read(name);
    if (!bytes) fail(fmt::format("{}: {}", name, bytes.error().text()));
    auto parsed = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    if (!parsed) fail(fmt::format("{}: {}", name, parsed.error().text()));
    const zvk_formats::tqi::Movie& movie = *parsed;
    const std::size_t count = movie.pictures.size();
    std::cerr << fmt::format("{}: {}x{}, {} frames ({} s)\n", name, movie.width, movie.height, count,
                             zvk_core::fixed(static_cast<double>(count) / 25, 2));

    switch (output_of(out)) {
        case Output::Yuv: {
            const auto began = std::chrono::steady_clock::now();
            // All pictures are gathered in memory and written once at the end, so a frame that
            // fails to decode leaves no partial output.
            std::vector<std::uint8_t> planes;
            for (std::size_t i = 0; i < count; ++i) {
                const auto frame = decoded(movie, i);
                if (!frame) fail(frame.error());
                // Planes are appended whole in the order Y, U, V, picture after picture, with no
                // header; a reader has to know the size, which is printed above.
                for (const auto* plane : {&frame->y, &frame->u, &frame->v})
                    planes.insert(planes.end(), plane->begin(), plane->end());
            }
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::cerr << fmt::format("decoded in {} s\n", zvk_core::fixed(took, 2));
            if (auto written = write_file(out, planes); !written) fail(written.error());
            break;
        }
        case Output::Wav: {
            auto pcm = zvk_formats::ovra_audio::decode_schl(movie.data);
            if (!pcm) fail(fmt::format("{}: {}", name, pcm.error().text()));
            // A rate of 0 would make the length infinite or NaN.
            const double rate = pcm->rate == 0 ? 1.0 : static_cast<double>(pcm->rate);
            // With a rate of 0 the divisor is 1, so the length printed is the plain number of
            // sample frames, next to "0 Hz".
            std::cerr << fmt::format("{} Hz, {} channels, {} s\n", pcm->rate, pcm->channels,
                                     zvk_core::fixed(static_cast<double>(pcm->frames()) / rate, 2));
            if (auto written = write_file(out, pcm->to_wav()); !written) fail(written.error());
            break;
        }
        case Output::Png: {
            const std::size_t index = picture_at(args.time, count);
            // picture_at stays below the count unless there are no pictures. Then it gives 0, and
            // the message reads "frame 0: no frame 0".
            if (index >= count) fail(fmt::format("frame {}: no frame {}", index, index));
            const auto frame = decoded(movie, index);
            if (!frame) fail(frame.error());
            // Each picture has its own size; the movie's is its first one's.
            if (auto written = fe::write_png(out, static_cast<std::uint32_t>(frame->width),
                                             static_cast<std::uint32_t>(frame->height), frame->to_rgba());
                !written)
                fail(written.error());
            break;
        }
    }
    std::cerr << fmt::format("wrote {}\n", out);
}

}  // namespace zvk_game::movie
