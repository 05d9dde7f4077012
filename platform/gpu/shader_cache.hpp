#pragma once
// A device's disk cache of compiled shaders, so that a second start compiles
// nothing: the SPIR-V of each WGSL entry point, one file each named by a hash
// of its key (the translator's version, the entry point and the whole text),
// and the driver's pipeline cache in "pipelines.bin". Every file carries its
// key or the device it was made for and a checksum; a file that is broken,
// stale or from another device is ignored and written anew. Files are
// published by renaming a complete ".part" file, so processes sharing the
// folder see whole files only. Problems never fail a call: the first one
// is printed on standard error.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gpu::detail {

// What a WGSL entry point's SPIR-V depends on.
std::string spirv_key(std::string_view source, std::string_view entry_point, std::uint32_t stage);
// "{hash:016x}.spv"
std::string spirv_file_name(std::string_view key);
std::vector<std::uint8_t> spirv_file_bytes(std::string_view key, std::span<const std::uint32_t> words);
// The words when the file is whole and made for `key`.
std::optional<std::vector<std::uint32_t>> read_spirv_file(std::span<const std::uint8_t> bytes, std::string_view key);

inline constexpr const char* kPipelineFile = "pipelines.bin";
std::vector<std::uint8_t> pipeline_file_bytes(std::span<const std::uint8_t> data);
// The driver's data when the file is whole and its header names this device.
std::optional<std::vector<std::uint8_t>> read_pipeline_file(std::span<const std::uint8_t> bytes,
                                                            const VkPhysicalDeviceProperties& device);

class ShaderCache {
public:
    ShaderCache(std::filesystem::path folder, VkPhysicalDevice physical, VkDevice device);
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;
    // Saves the pipeline cache when it has grown, then destroys it.
    ~ShaderCache();

    std::optional<std::vector<std::uint32_t>> spirv(std::string_view key) const;
    void keep_spirv(std::string_view key, std::span<const std::uint32_t> words) const;
    VkPipelineCache pipelines() const { return pipelines_; }

private:
    void write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) const;

    std::filesystem::path folder_;
    VkPhysicalDeviceProperties properties_{};
    VkDevice device_ = VK_NULL_HANDLE;
    VkPipelineCache pipelines_ = VK_NULL_HANDLE;
    std::vector<std::uint8_t> loaded_;  // the driver's data as read
    mutable bool told_ = false;
};

}  // namespace gpu::detail
