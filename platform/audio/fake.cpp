/*
 * Hands out test devices built from a Setup. The host copies its setup into each Device, and
 * build_output_stream then takes the first case that applies: the configured error, a pump over a
 * newly made sink, or a hand-fed stream. Only the last case stores the stream's address, through a
 * reference into the host, so the host must outlive any building of streams.
 */
#include "audio/fake.hpp"

#include <algorithm>

namespace audio::fake {

namespace {

class Device final : public audio::Device {
public:
    Device(Setup setup, ManualStream*& last) : setup_(std::move(setup)), last_(last) {}

    std::optional<std::string> name() const override { return setup_.name; }
    Result<SupportedConfig> default_output_config() override { return setup_.config; }

    Result<std::unique_ptr<Stream>> build_output_stream(const StreamConfig& config, SampleFormat format,
                                                        DataCallback data, ErrorCallback error) override {
        if (setup_.build_error) return fail(*setup_.build_error);
        if (setup_.sink) {
            // The setup counts samples but the pump counts frames: 2048 samples in 2 channels
            // become 1024 frames. The max keeps zero channels from dividing by zero.
            PumpConfig pump{format, config.channels, config.sample_rate,
                            setup_.buffer_samples / std::max<std::size_t>(config.channels, 1)};
            return std::make_unique<PumpStream>(setup_.sink(), pump, std::move(data), std::move(error));
        }
        auto stream = std::make_unique<ManualStream>(format, setup_.buffer_samples, std::move(data), std::move(error));
        last_ = stream.get();
        return stream;
    }

private:
    Setup setup_;
    ManualStream*& last_;
};

}  // namespace

std::unique_ptr<audio::Device> Host::default_output_device() {
    if (!setup_) return nullptr;
    return std::make_unique<Device>(*setup_, last_);
}

}  // namespace audio::fake
