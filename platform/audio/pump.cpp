/*
 * Drives a sink from a thread of its own. play makes an eventfd and starts run, which has the data
 * callback fill buffer_ and then calls write_period until the sink has taken the whole period. The
 * same eventfd ends both the sink's wait and the timed poll used after a failure, so the
 * destructor can signal once and join.
 */
#include "audio/pump.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace audio {

std::size_t sample_bytes(SampleFormat format) {
    switch (format) {
        case SampleFormat::I16:
        case SampleFormat::U16: return 2;
        case SampleFormat::I32:
        case SampleFormat::F32: return 4;
        case SampleFormat::F64: return 8;
        case SampleFormat::Other: break;
    }
    return 0;
}

PumpStream::PumpStream(std::unique_ptr<Sink> sink, const PumpConfig& config, DataCallback data, ErrorCallback error)
    : sink_(std::move(sink)), config_(config), data_(std::move(data)), error_(std::move(error)) {
    config_.channels = std::max<std::uint16_t>(config_.channels, 1);
    config_.period_frames = std::max<std::size_t>(config_.period_frames, 1);
    buffer_.resize(config_.period_frames * config_.channels * sample_bytes(config_.format));
}

PumpStream::~PumpStream() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        // An eventfd write of 1 cannot block or fail short of overflow.
        [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
        thread_.join();
    }
    // Closed only after the join, because the thread polls this descriptor until it returns.
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

Result<void> PumpStream::play() {
    if (thread_.joinable()) return {};
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) return fail(std::strerror(errno));
    thread_ = std::thread([this] { run(); });
    return {};
}

void PumpStream::run() {
    // Rounded down: 1024 frames at 48000 Hz give 21 ms. The lower bound of 1 keeps very short
    // periods from turning the poll below into a busy loop.
    const int period_ms = static_cast<int>(
        std::max<std::uint64_t>(1, config_.period_frames * 1000 / std::max<std::uint32_t>(config_.sample_rate, 1)));
    bool failed = false;
    for (;;) {
        data_(SampleBuffer{config_.format, buffer_.data(), config_.period_frames * config_.channels});
        if (!failed) {
            if (!write_period(failed)) return;
            continue;
        }
        // The device is gone: keep time ourselves so that voices still end.
        pollfd stop{stop_fd_, POLLIN, 0};
        const int r = ::poll(&stop, 1, period_ms);
        if (r > 0) return;
    }
}

bool PumpStream::write_period(bool& failed) {
    const std::size_t frame_bytes = config_.channels * sample_bytes(config_.format);
    std::size_t done = 0;
    while (done < config_.period_frames) {
        if (stopping_.load(std::memory_order_relaxed)) return false;
        int err = sink_->wait(stop_fd_);
        if (err == 0) return false;
        if (err > 0) {
            // A short write resumes at the first unwritten frame. With 4-byte frames and 24 of 64
            // taken, the next write starts at byte 96 and asks for 40 frames.
            const long n = sink_->write(buffer_.data() + done * frame_bytes, config_.period_frames - done);
            if (n >= 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            err = static_cast<int>(n);
        }
        if (err == -EAGAIN) continue;
        // Errors from wait and write both arrive here. A mended one retries the rest of the same
        // period; any other sets failed, after which run never calls this method again.
        if (sink_->recover(err) == 0) continue;
        error_(Error{sink_->describe(err)});
        failed = true;
        return true;
    }
    return true;
}

}  // namespace audio
