#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/device.hpp"
#include "gpu/result.hpp"

namespace gpu {

namespace detail {
struct AdapterState;
}

enum class DeviceType { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

struct AdapterInfo {
    std::string name{};
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    DeviceType device_type = DeviceType::Other;
    std::string driver{};
    std::string driver_info{};
};

class Adapter {
public:
    Adapter() = default;

    const AdapterInfo& info() const;
    const Features& features() const;
    // What the adapter itself supports; at least `Limits::baseline()`.
    const Limits& limits() const;
    // Fails when a required feature or limit is beyond the adapter's.
    Result<Device> request_device(const DeviceDescriptor& descriptor = {}) const;

    explicit Adapter(std::shared_ptr<detail::AdapterState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::AdapterState>& state() const { return state_; }

private:
    std::shared_ptr<detail::AdapterState> state_{};
};

}  // namespace gpu
