#include "zvk_game/sound/sink.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_formats/ovra_audio.hpp"
#include "zvk_game/program/fail.hpp"

namespace zvk_game::sound {

namespace {

// The whole image in one write, as the tool's file is not a crash-safe save.
zvk_core::Result<void, zvk_core::IoError> write_whole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return zvk_core::fail(zvk_core::io_error_from_errno(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return zvk_core::fail(zvk_core::io_error_from_errno(code));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return zvk_core::fail(zvk_core::io_error_from_errno(errno));
    return {};
}

}  // namespace

std::int16_t to_i16(float x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(double{x} * 32767.0);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

Sink::Sink(const std::optional<std::string>& path) {
    if (path) {
        mixer_ = std::make_shared<zvk_audio::SharedMixer>(kFileRate);
        return;
    }
    auto output = zvk_audio::output::Output::open();
    if (!output) fail(output.error());
    output_ = std::move(*output);
    mixer_ = output_->mixer;
    const std::uint32_t rate = mixer_->lock()->sample_rate();
    fmt::print(stderr, "playing on {} ({} Hz, {} channels)\n", output_->name, rate, output_->channels);
}

void Sink::step() {
    if (output_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    std::vector<float> buffer(2 * kStepFrames, 0.0f);
    mixer_->render(buffer);
    for (const float x : buffer) samples_.push_back(to_i16(x));
}

void Sink::finish(const Args& args) {
    if (output_) {
        output_.reset();
        return;
    }
    if (!args.out) return;
    zvk_formats::ovra_audio::Pcm pcm{std::move(samples_), 2, kFileRate};
    const std::vector<std::uint8_t> wav = pcm.to_wav();
    if (auto written = write_whole(*args.out, wav); !written)
        fail(fmt::format("{}: {}", *args.out, written.error().text()));
    fmt::print(stderr, "wrote {} ({:.1f} s)\n", *args.out, static_cast<double>(pcm.frames()) / kFileRate);
}

}  // namespace zvk_game::sound
