/*
 * Carries a mixer's sound to the sound device or into a WAV file behind the same open, step and
 * finish calls. Live, the device renders the mixer by itself and step() just waits; for a file,
 * step() renders 882 frames, converts them and writes them at the offset `frames_` gives. open()
 * puts down a header with a size of zero, so finish() must follow the last step() to overwrite it
 * with the real one. Whether `output_` is set chooses the path in step() and finish().
 */
#include "zvk_game/sound/sink.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_formats/ovra_audio.hpp"

namespace zvk_game::sound {


// NaN goes first because clamp would let it through and its cast to an integer is undefined. -1
// gives -32767, so -32768 is reached only from below -1.
std::int16_t to_i16(float x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(double{x} * 32767.0);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

zvk_core::Result<std::unique_ptr<Sink>, std::string> Sink::open(const std::optional<std::string>& path) {
    std::unique_ptr<Sink> sink(new Sink);
    if (path) {
        sink->mixer_ = std::make_shared<zvk_audio::SharedMixer>(kFileRate);
        sink->path_ = *path;
        sink->fd_ = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (sink->fd_ < 0)
            return tl::make_unexpected(fmt::format("{}: {}", *path, zvk_core::io_error_from_errno(errno).text()));
        // The sizes are known only at the end.
        const std::vector<std::uint8_t> header = zvk_formats::ovra_audio::wav_header(2, kFileRate, 0);
        if (auto written = sink->write_all(header.data(), header.size(), 0); !written)
            return tl::make_unexpected(std::move(written.error()));
        sink->mix_.assign(2 * kStepFrames, 0.0f);
        sink->bytes_.resize(4 * kStepFrames);
        return sink;
    }
    auto output = zvk_audio::output::Output::open();
    if (!output) return tl::make_unexpected(output.error().text());
    sink->output_ = std::move(*output);
    sink->mixer_ = sink->output_->mixer;
    const std::uint32_t rate = sink->mixer_->lock()->sample_rate();
    fmt::print(stderr, "playing on {} ({} Hz, {} channels)\n", sink->output_->name, rate, sink->output_->channels);
    return sink;
}

Sink::~Sink() {
    if (fd_ >= 0) ::close(fd_);
}

// pwrite may take fewer bytes than asked, so the loop goes on from `done`. A return of 0 sets no
// errno and is reported as EIO, rather than tried again without end.
zvk_core::Result<void, std::string> Sink::write_all(const std::uint8_t* data, std::size_t size,
                                                   std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return tl::make_unexpected(
                fmt::format("{}: {}", path_, zvk_core::io_error_from_errno(n < 0 ? errno : EIO).text()));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

zvk_core::Result<void, std::string> Sink::step() {
    if (output_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return {};
    }
    std::fill(mix_.begin(), mix_.end(), 0.0f);
    mixer_->render(mix_);
    for (std::size_t i = 0; i < mix_.size(); ++i) {
        // The unsigned copy keeps the bit pattern, which goes out low byte first as WAV wants: -2
        // is 0xFFFE, written FE FF.
        const auto v = static_cast<std::uint16_t>(to_i16(mix_[i]));
        bytes_[2 * i] = static_cast<std::uint8_t>(v);
        bytes_[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // 44 bytes of header, then 4 bytes a frame: the second step starts at 44 + 882 × 4 = 3572.
    if (auto written = write_all(bytes_.data(), bytes_.size(), 44 + frames_ * 4); !written) return written;
    frames_ += kStepFrames;
    return {};
}

zvk_core::Result<void, std::string> Sink::finish(const Args& args) {
    if (output_) {
        output_.reset();
        return {};
    }
    if (!args.out) return {};
    // The command refuses a time whose file would outgrow these fields.
    const std::vector<std::uint8_t> header =
        zvk_formats::ovra_audio::wav_header(2, kFileRate, static_cast<std::uint32_t>(frames_ * 4));
    if (auto written = write_all(header.data(), header.size(), 0); !written) return written;
    // Given up before the close, so that the destructor does not close the same descriptor again,
    // even when this close fails.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return tl::make_unexpected(fmt::format("{}: {}", path_, zvk_core::io_error_from_errno(errno).text()));
    fmt::print(stderr, "wrote {} ({:.1f} s)\n", *args.out, static_cast<double>(frames_) / kFileRate);
    return {};
}

}  // namespace zvk_game::sound
