// The layer over alsa-lib: the playback PCM "default", opened non-blocking
// and driven by the pump.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <vector>

#include "audio/device.hpp"
#include "audio/pump.hpp"

namespace audio {

namespace {

// alsa-lib prints its own diagnostics on standard error unless told not to;
// every failure reaches the caller as a value instead.
void silent(const char*, int, const char*, int, const char*, ...) {}

// The handler is global to alsa-lib, so it is set once however many devices are opened.
void silence_alsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silent); });
}

// Takes the negative codes alsa-lib returns, and negated errno values such as -ENOMEM.
std::string error_text(int err) { return snd_strerror(err); }

// The buffer asked of every device, in microseconds.
constexpr unsigned kBufferMicroseconds = 40000;

// Ties an ALSA format to the sample format a stream is built with and the name reported for it.
struct Candidate {
    snd_pcm_format_t alsa;
    SampleFormat format;
    const char* name;
};

// In the order of preference of the default configuration.
constexpr std::array<Candidate, 5> kCarried = {{
    {SND_PCM_FORMAT_FLOAT_LE, SampleFormat::F32, "f32"},
    {SND_PCM_FORMAT_S16_LE, SampleFormat::I16, "i16"},
    {SND_PCM_FORMAT_S32_LE, SampleFormat::I32, "i32"},
    {SND_PCM_FORMAT_U16_LE, SampleFormat::U16, "u16"},
    {SND_PCM_FORMAT_FLOAT64_LE, SampleFormat::F64, "f64"},
}};

// Covers formats that no stream carries too, so a device offering only those can still be
// described. Anything else takes alsa-lib's own name.
std::string short_name(snd_pcm_format_t f) {
    switch (f) {
        case SND_PCM_FORMAT_S8: return "i8";
        case SND_PCM_FORMAT_U8: return "u8";
        case SND_PCM_FORMAT_S16_LE: return "i16";
        case SND_PCM_FORMAT_U16_LE: return "u16";
        case SND_PCM_FORMAT_S32_LE: return "i32";
        case SND_PCM_FORMAT_U32_LE: return "u32";
        case SND_PCM_FORMAT_FLOAT_LE: return "f32";
        case SND_PCM_FORMAT_FLOAT64_LE: return "f64";
        default: break;
    }
    const char* name = snd_pcm_format_name(f);
    return name ? name : "unknown";
}

// Owns one parameter block. A failed allocation leaves `p` null, so users test it before the first
// call; copying is off because two owners would free the same block.
struct HwParams {
    snd_pcm_hw_params_t* p = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&p); }
    ~HwParams() { snd_pcm_hw_params_free(p); }
    HwParams(const HwParams&) = delete;
    HwParams& operator=(const HwParams&) = delete;
};

// Owns the PCM once a stream is built. `wait` blocks until there is room or a stop, `write` hands
// over frames, and `recover` tries to bring the PCM back after an error from either.
class AlsaSink final : public Sink {
public:
    explicit AlsaSink(snd_pcm_t* pcm) : pcm_(pcm) {
        const int n = snd_pcm_poll_descriptors_count(pcm_);
        // Slot 0 is kept for the stop descriptor and ALSA's own follow from slot 1. A negative
        // count is an error and is treated as none.
        fds_.resize(1 + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n > 0) snd_pcm_poll_descriptors(pcm_, fds_.data() + 1, static_cast<unsigned>(n));
    }
    ~AlsaSink() override {
        // Discards what is still queued instead of playing it out, so closing does not wait for
        // the buffer.
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    // Returns 0 to stop, 1 when a write is worth trying, or a negative error code.
    int wait(int stop_fd) override {
        fds_[0] = pollfd{stop_fd, POLLIN, 0};
        for (;;) {
            for (auto& fd : fds_) fd.revents = 0;
            // There is no timeout: only the stop descriptor, the device or a signal ends the wait.
            const int r = ::poll(fds_.data(), fds_.size(), -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                return -errno;
            }
            // Looked at before the device, so a stop wins when both are ready. A hangup or error
            // on the stop descriptor counts as a stop too.
            if (fds_[0].revents != 0) return 0;
            if (fds_.size() == 1) return 1;
            unsigned short events = 0;
            // ALSA's descriptors need not signal room with POLLOUT themselves, so the library has
            // to translate the raw results.
            const int e = snd_pcm_poll_descriptors_revents(pcm_, fds_.data() + 1, static_cast<unsigned>(fds_.size() - 1),
                                                           &events);
            if (e < 0) return e;
            if (events & (POLLERR | POLLNVAL | POLLHUP)) return state_error();
            // A wakeup with neither an error nor room goes round and polls again.
            if (events & POLLOUT) return 1;
        }
    }

    // Counts in frames, not bytes. The PCM is non-blocking, so this may take fewer frames than
    // given, or return -EAGAIN when the buffer is full.
    long write(const void* data, std::size_t frames) override {
        return snd_pcm_writei(pcm_, data, frames);
    }

    // The last argument keeps alsa-lib from printing about the recovery.
    int recover(int err) override { return snd_pcm_recover(pcm_, err, 1); }

    std::string describe(int err) const override { return error_text(err); }

private:
    // Poll flags only say that something is wrong; the PCM state says what. The codes for an
    // underrun and a suspend are the ones `snd_pcm_recover` handles.
    int state_error() {
        switch (snd_pcm_state(pcm_)) {
            case SND_PCM_STATE_XRUN: return -EPIPE;
            case SND_PCM_STATE_SUSPENDED: return -ESTRPIPE;
            case SND_PCM_STATE_DISCONNECTED: return -ENODEV;
            default: return 1;  // let the write tell
        }
    }

    snd_pcm_t* pcm_;
    std::vector<pollfd> fds_;
};

// Holds the open PCM until a stream is built from it. After that `pcm_` is null: the name is gone
// and both configuration calls fail.
class AlsaDevice final : public Device {
public:
    explicit AlsaDevice(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaDevice() override {
        if (pcm_) snd_pcm_close(pcm_);
    }

    std::optional<std::string> name() const override {
        const char* n = pcm_ ? snd_pcm_name(pcm_) : nullptr;
        if (!n || !*n) return std::nullopt;
        return std::string(n);
    }

    // Our rule, since ALSA has none: 2 channels (else the nearest the device
    // takes), the rate nearest 48000 Hz, and the first carried format taken.
    Result<SupportedConfig> default_output_config() override {
        if (!pcm_) return fail("the device is in use by a stream");
        HwParams hw;
        if (!hw.p) return fail(error_text(-ENOMEM));
        // Starts from everything the device can do, and each `near` call narrows it, so the rate
        // is picked among those possible with the chosen channels. Nothing is installed on the
        // device here.
        if (const int e = snd_pcm_hw_params_any(pcm_, hw.p); e < 0) return fail(error_text(e));
        unsigned channels = 2;
        // `channels` goes in as the wish and comes back as the grant: a mono device turns 2 into
        // 1.
        if (const int e = snd_pcm_hw_params_set_channels_near(pcm_, hw.p, &channels); e < 0) return fail(error_text(e));
        unsigned rate = 48000;
        int dir = 0;
        if (const int e = snd_pcm_hw_params_set_rate_near(pcm_, hw.p, &rate, &dir); e < 0) return fail(error_text(e));
        SupportedConfig config;
        config.channels = static_cast<std::uint16_t>(channels);
        config.sample_rate = rate;
        for (const Candidate& c : kCarried) {
            // Testing does not narrow the set, so the formats can be tried in turn. A device
            // taking both S16 and S32 is reported as i16.
            if (snd_pcm_hw_params_test_format(pcm_, hw.p, c.alsa) == 0) {
                config.format = c.format;
                config.format_name = c.name;
                return config;
            }
        }
        // Only formats that no stream carries are left. `format_name` reports the first one found,
        // while `format` keeps its default.
        for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f) {
            if (snd_pcm_hw_params_test_format(pcm_, hw.p, static_cast<snd_pcm_format_t>(f)) == 0) {
                config.format_name = short_name(static_cast<snd_pcm_format_t>(f));
                return config;
            }
        }
        return fail("the device takes no sample format");
    }

    // Unlike the default query, this installs the parameters and gives the PCM away. On a failure
    // before the handover the device keeps the PCM, so another configuration can be tried.
    Result<std::unique_ptr<Stream>> build_output_stream(const StreamConfig& config, SampleFormat format,
                                                        DataCallback data, ErrorCallback error) override {
        if (!pcm_) return fail("the device is in use by a stream");
        snd_pcm_format_t alsa_format = SND_PCM_FORMAT_UNKNOWN;
        for (const Candidate& c : kCarried)
            if (c.format == format) alsa_format = c.alsa;
        if (alsa_format == SND_PCM_FORMAT_UNKNOWN) return fail("no stream carries this sample format");
        HwParams hw;
        if (!hw.p) return fail(error_text(-ENOMEM));
        // After the first failure the remaining calls are skipped, so `e` still holds the code of
        // the call that failed when it is checked below.
        int e = snd_pcm_hw_params_any(pcm_, hw.p);
        if (e >= 0) e = snd_pcm_hw_params_set_access(pcm_, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (e >= 0) e = snd_pcm_hw_params_set_format(pcm_, hw.p, alsa_format);
        if (e >= 0) e = snd_pcm_hw_params_set_channels(pcm_, hw.p, config.channels);
        unsigned rate = config.sample_rate;
        // Channels and rate must match exactly here; a rate the device lacks fails instead of
        // moving to the nearest.
        if (e >= 0) e = snd_pcm_hw_params_set_rate(pcm_, hw.p, rate, 0);
        // Left alone, alsa-lib grants its largest buffer (seconds through a
        // plug), and every sound would start that late: about 40 ms in four
        // periods, or the nearest the device allows.
        unsigned buffer_us = kBufferMicroseconds;
        // A quarter of 40000 is 10000 microseconds: at 48000 Hz that asks for 480 frames a period
        // in a buffer of 1920.
        unsigned period_us = kBufferMicroseconds / 4;
        int dir = 0;
        if (e >= 0) e = snd_pcm_hw_params_set_buffer_time_near(pcm_, hw.p, &buffer_us, &dir);
        dir = 0;
        if (e >= 0) e = snd_pcm_hw_params_set_period_time_near(pcm_, hw.p, &period_us, &dir);
        // Installs the choice; the sizes are read back afterwards because the device may have
        // rounded the times asked for.
        if (e >= 0) e = snd_pcm_hw_params(pcm_, hw.p);
        snd_pcm_uframes_t period = 0;
        snd_pcm_uframes_t buffer = 0;
        dir = 0;
        if (e >= 0) e = snd_pcm_hw_params_get_period_size(hw.p, &period, &dir);
        if (e >= 0) e = snd_pcm_hw_params_get_buffer_size(hw.p, &buffer);
        if (e < 0) return fail(error_text(e));

        PumpConfig pump;
        pump.format = format;
        pump.channels = config.channels;
        pump.sample_rate = config.sample_rate;
        // The pump works with the sizes granted, not those requested.
        pump.period_frames = period;
        pump.device_buffer_frames = buffer;
        // From here the sink owns the PCM. The device must let go of it as well, or both
        // destructors would close the same handle.
        auto sink = std::make_unique<AlsaSink>(pcm_);
        pcm_ = nullptr;  // the sink closes it
        return std::make_unique<PumpStream>(std::move(sink), pump, std::move(data), std::move(error));
    }

private:
    snd_pcm_t* pcm_;
};

class AlsaHost final : public Host {
public:
    std::unique_ptr<Device> default_output_device() override {
        // Comes before the open, which may itself print diagnostics.
        silence_alsa();
        snd_pcm_t* pcm = nullptr;
        // Any failure to open gives null without a reason. Non-blocking mode keeps the open from
        // waiting on a busy device, and leaves the waiting during playback to the sink's `wait`.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
        return std::make_unique<AlsaDevice>(pcm);
    }
};

}  // namespace

// Opens nothing yet; the PCM is opened when the host is asked for its device.
std::unique_ptr<Host> default_host() { return std::make_unique<AlsaHost>(); }

}  // namespace audio
