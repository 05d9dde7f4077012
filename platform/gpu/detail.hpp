#pragma once
// The layer's inside: what every public handle points at. Only the layer's
// own .cpp files include this.
//
// Ownership: every object holds the `DeviceCore` (the VkDevice and its
// memory), so the device outlives what was made from it. `DeviceState`
// (queue, error scopes, work in flight) holds submitted work, which holds
// the objects it uses; objects point back at `DeviceState` only weakly, so
// nothing forms a cycle.
//
// Synchronisation: every texture rests in the GENERAL layout (swapchain
// images between acquire and present too), and each copy and pass ends with
// a full memory barrier. That is what WebGPU's implicit synchronisation
// needs, at the price of some speed on real GPUs.

#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/allocator.hpp"
#include "gpu/command_arena.hpp"
#include "gpu/gpu.hpp"
#include "gpu/shader_cache.hpp"
#include "gpu/spirv.hpp"

namespace wgsl {
struct Shader;
}

namespace gpu::detail {

struct InstanceState {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    bool debug_utils = false;  // object names reach the driver
    bool xlib = false;
    bool wayland = false;
    std::function<void(const std::string&)> on_validation_message;
    std::atomic<std::uint64_t> validation_messages{0};

    ~InstanceState();
};

struct AdapterState {
    std::shared_ptr<InstanceState> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    AdapterInfo info;
    Features features;
    Limits limits;
    float max_anisotropy = 1.0f;
};

struct DeviceCore {
    std::shared_ptr<InstanceState> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    std::unique_ptr<Allocator> allocator;
    std::shared_ptr<ArenaChunks> command_memory = std::make_shared<ArenaChunks>();
    PFN_vkSetDebugUtilsObjectNameEXT set_name = nullptr;  // when labels reach the driver
    std::unique_ptr<ShaderCache> shader_cache;  // when the device was given a folder

    ~DeviceCore();
    void name(VkObjectType type, std::uint64_t handle, const std::string& label) const;
};

// A VkBuffer with its memory; also the staging buffers of queue writes.
struct RawBuffer {
    std::shared_ptr<DeviceCore> core;
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation memory;

    ~RawBuffer();
};

Result<std::shared_ptr<RawBuffer>> make_raw_buffer(const std::shared_ptr<DeviceCore>& core,
                                                   VkDeviceSize size, VkBufferUsageFlags usage,
                                                   MemoryUse use);

struct DeviceState;
struct BufferState;

// Queues a copy of `data` into the buffer before the next submission.
void write_buffer(DeviceState& device, const std::shared_ptr<BufferState>& buffer,
                  std::uint64_t offset, std::span<const std::uint8_t> data);

struct BufferState {
    std::weak_ptr<DeviceState> device;
    std::shared_ptr<RawBuffer> raw;  // null when invalid
    std::string label;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
    bool valid = false;
    bool destroyed = false;
    MapState map_state = MapState::Unmapped;
    MapMode map_mode = MapMode::Read;
    std::uint64_t map_offset = 0;
    std::uint64_t map_size = 0;
    // Mapped at creation without host-visible memory: bytes written on unmap.
    std::vector<std::uint8_t> shadow;
    std::uint64_t last_submit = 0;  // serial of the last submission using it
    bool pending_use = false;       // used by queue writes not yet submitted
    // The encoder that last noted it, so that one recording notes it once.
    std::atomic<std::uint64_t> last_encoder{0};
};

struct TextureState {
    std::weak_ptr<DeviceState> device;
    std::shared_ptr<DeviceCore> core;
    VkImage image = VK_NULL_HANDLE;
    Allocation memory;
    bool owns_image = true;  // swapchain images belong to the swapchain
    TextureDescriptor descriptor;
    bool valid = false;
    bool destroyed = false;
    bool presented = false;  // swapchain image given back

    ~TextureState();
};

struct TextureViewState {
    std::shared_ptr<TextureState> texture;
    VkImageView view = VK_NULL_HANDLE;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    TextureViewDimension dimension = TextureViewDimension::D2;
    TextureAspect aspect = TextureAspect::All;
    std::uint32_t base_mip_level = 0;
    std::uint32_t mip_level_count = 1;
    std::uint32_t base_array_layer = 0;
    std::uint32_t array_layer_count = 1;
    bool valid = false;

    ~TextureViewState();
};

struct SamplerState {
    std::shared_ptr<DeviceCore> core;
    VkSampler sampler = VK_NULL_HANDLE;
    bool comparison = false;
    bool filtering = false;  // some filter is linear
    bool valid = false;

    ~SamplerState();
};

struct BindGroupLayoutState {
    std::shared_ptr<DeviceCore> core;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
    std::uint32_t dynamic_count = 0;
    bool valid = false;

    ~BindGroupLayoutState();
    const BindGroupLayoutEntry* find(std::uint32_t binding) const;
};

// WebGPU treats layouts made from equal entries as the same layout.
bool same_layout(const BindGroupLayoutState& a, const BindGroupLayoutState& b);

struct DynamicBinding {
    std::uint64_t buffer_size = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool storage = false;
};

struct BindGroupState {
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<BindGroupLayoutState> layout;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::string label;
    std::vector<std::shared_ptr<void>> resources;  // kept alive with the group
    std::vector<std::shared_ptr<BufferState>> buffers;
    std::vector<DynamicBinding> dynamic;  // in binding order
    bool valid = false;
    std::atomic<std::uint64_t> last_encoder{0};  // as for buffers

    ~BindGroupState();
};

struct PipelineLayoutState {
    std::shared_ptr<DeviceCore> core;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::string label;
    std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
    bool valid = false;

    ~PipelineLayoutState();
};

struct ShaderEntryState {
    std::string name;
    std::uint32_t stage = 0;
    std::string spirv_name;
    VkShaderModule module = VK_NULL_HANDLE;
    SpirvInfo info;
};

struct ShaderModuleState {
    std::shared_ptr<DeviceCore> core;
    std::string label;
    std::deque<ShaderEntryState> entries;  // a deque, as pipelines hold pointers while it grows
    std::shared_ptr<const wgsl::Shader> wgsl;  // for WGSL modules, whose entries are made on first use
    std::string source;                        // their text, which keys their cached SPIR-V
    CompilationInfo compilation;
    bool valid = false;

    ~ShaderModuleState();
    const ShaderEntryState* find(const std::string& name, std::uint32_t stage) const;
    // The entry point, compiled from the WGSL the first time; null when the
    // module has none such, or with `why` set when it does not compile.
    const ShaderEntryState* entry(const std::string& name, std::uint32_t stage, std::string& why);
};

struct RenderPipelineState {
    std::shared_ptr<DeviceCore> core;
    VkPipeline pipeline = VK_NULL_HANDLE;
    std::shared_ptr<PipelineLayoutState> layout;
    std::string label;
    std::vector<TextureFormat> color_formats;
    std::vector<std::uint32_t> write_masks;
    std::optional<TextureFormat> depth_format;
    bool depth_write = false;
    std::vector<VertexBufferLayout> buffers;
    bool valid = false;

    ~RenderPipelineState();
};

struct ComputePipelineState {
    std::shared_ptr<DeviceCore> core;
    VkPipeline pipeline = VK_NULL_HANDLE;
    std::shared_ptr<PipelineLayoutState> layout;
    std::string label;
    bool valid = false;

    ~ComputePipelineState();
};

struct CommandBufferState {
    std::shared_ptr<DeviceCore> core;
    // A pool of its own, whose host memory is the arena's.
    std::unique_ptr<CommandArena> arena;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::string label;
    std::vector<std::shared_ptr<void>> keep;
    std::vector<std::shared_ptr<BufferState>> buffers;
    std::vector<std::shared_ptr<TextureState>> textures;
    bool valid = false;
    bool submitted = false;

    ~CommandBufferState();
};

// What an open pass has bound, checked at each draw or dispatch.
// A pass holds what it binds by plain pointers, which cost no reference
// counting in the draw loop: the encoder's recording keeps each alive.
struct BoundGroup {
    const BindGroupState* group = nullptr;
    std::vector<std::uint32_t> offsets;
};

struct BoundVertexBuffer {
    const BufferState* buffer = nullptr;
    std::uint64_t size = 0;
};

struct PassState {
    bool compute = false;
    bool began = false;  // Vulkan rendering was begun (the pass was sound)
    bool empty_viewport = false;  // draws are skipped
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<TextureFormat> color_formats;
    std::optional<TextureFormat> depth_format;
    bool depth_read_only = false;
    const RenderPipelineState* render_pipeline = nullptr;
    const ComputePipelineState* compute_pipeline = nullptr;
    std::array<BoundGroup, 8> groups;
    // Bit i: group i changed since Vulkan last had it. Groups go to Vulkan
    // through `bound_layout`; a pipeline of another layout rebinds them all.
    std::uint32_t dirty_groups = 0xFF;
    VkPipelineLayout bound_layout = VK_NULL_HANDLE;
    std::array<BoundVertexBuffer, 16> vertex_buffers;
    const BufferState* index_buffer = nullptr;
    IndexFormat index_format = IndexFormat::Uint32;
    std::uint64_t index_size = 0;
};

struct EncoderState;

// The rule a draw or dispatch breaks in its bound groups, if any; binds
// them when they are sound and changed.
std::optional<std::string> flush_groups(PassState& pass, const PipelineLayoutState& layout,
                                        VkCommandBuffer commands, VkPipelineBindPoint point,
                                        const Limits& limits);
// Checks and records `set_bind_group` of either kind of pass.
void set_group(EncoderState& encoder, std::uint32_t index, const BindGroup& group,
               std::span<const std::uint32_t> offsets);

// How a buffer's bytes line up with a texture region, after the checks.
struct CopyLayout {
    std::uint32_t bytes_per_row = 0;
    std::uint32_t rows_per_image = 0;
    std::uint64_t required = 0;  // bytes from the layout's offset to the last one used
};

std::optional<std::string> texture_copy_rule(const TexelCopyTextureInfo& texture, const Extent3d& size,
                                             std::uint32_t usage, bool from_buffer);
Result<CopyLayout> copy_layout(const TexelCopyBufferLayout& layout, TextureFormat format,
                               const Extent3d& size, std::uint64_t available, bool aligned_rows);
VkBufferImageCopy copy_region(const TexelCopyTextureInfo& texture, const CopyLayout& layout,
                              std::uint64_t buffer_offset, const Extent3d& size);

struct EncoderState {
    std::shared_ptr<DeviceState> device;
    std::uint64_t id = 0;  // unique among the device's encoders, never 0
    std::shared_ptr<CommandBufferState> recording;  // null once finished
    std::optional<std::string> error;               // the first recording error
    std::optional<PassState> pass;

    // Notes an error; later Vulkan commands are skipped, the encoder is spoiled.
    void invalidate(std::string message);
    bool ok() const { return !error.has_value(); }
    // Each object is noted once per recording: a draw loop binds the same
    // ones again and again.
    void use_buffer(const std::shared_ptr<BufferState>& buffer);
    void use_group(const std::shared_ptr<BindGroupState>& group);
    void use_texture(const std::shared_ptr<TextureState>& texture);
    void use(std::shared_ptr<void> object);
};

struct ErrorScope {
    ErrorFilter filter;
    std::optional<Error> error;
};

struct Submission {
    std::uint64_t serial = 0;
    VkFence fence = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<void>> keep;
};

struct MapRequest {
    std::shared_ptr<BufferState> buffer;
    std::function<void(Result<void>)> done;
    std::optional<Error> refused;
};

// Where a queue write's bytes were staged.
struct Staged {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
};

// Host-visible buffers that queue writes copy their bytes into, cut front to
// back. A chunk is taken again once no batch holds it (the submissions that
// read it have finished), so a long run of uploads makes no buffer per write
// and writes into memory already touched.
struct StagingPool {
    std::vector<std::shared_ptr<RawBuffer>> chunks;  // kept for reuse; the pool's is the only other holder when idle
    std::shared_ptr<RawBuffer> current;              // being filled
    bool current_kept = false;                       // `current` is one of `chunks`, not a one-off
    VkDeviceSize used = 0;                           // bytes of `current` handed out
};

struct DeviceState {
    std::shared_ptr<DeviceCore> core;
    Features features;
    Limits limits;
    float max_anisotropy = 1.0f;
    std::vector<ErrorScope> scopes;
    std::function<void(const Error&)> uncaught;

    // Queue writes and texture layout set-up, run before the next submission.
    std::shared_ptr<CommandBufferState> pending;
    StagingPool staging;
    VkDeviceSize pending_staged = 0;  // staging bytes that `pending` reads
    std::uint64_t next_serial = 1;
    std::uint64_t completed_serial = 0;
    std::atomic<std::uint64_t> next_encoder{1};
    std::vector<Submission> in_flight;
    std::vector<MapRequest> maps;
    bool lost = false;

    ~DeviceState();

    void report(ErrorFilter type, std::string message);
    Result<void> begin_pending();
    // The pending batch's commands, begun when needed; null when they cannot
    // be (reported).
    VkCommandBuffer pending_commands();
    void keep_pending(std::shared_ptr<void> object);
    // Copies `data` into staging memory that the pending batch holds, and
    // begins that batch when needed. Offsets suit any texel block. A batch
    // that has staged much is submitted first, so that unsubmitted writes
    // hold bounded memory.
    Result<Staged> stage(std::span<const std::uint8_t> data);
    // Submits the pending work and `extra` as one submission.
    Result<void> submit(std::vector<std::shared_ptr<CommandBufferState>> extra,
                        VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);
    Result<void> retire(bool wait);
    void run_maps();
};

struct SurfaceState {
    std::shared_ptr<InstanceState> instance;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    std::shared_ptr<DeviceState> device;  // set by configure
    SurfaceConfiguration configuration;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<TextureState>> images;
    // Per acquire: the semaphore the acquire signals, and the serial of the
    // submission that waited for it (after which it can be used again).
    std::vector<VkSemaphore> acquired;
    std::vector<std::uint64_t> acquire_serials;
    std::size_t next_acquire = 0;
    std::vector<VkSemaphore> rendered;  // per swapchain image
    bool needs_rebuild = false;

    ~SurfaceState();
    void release_swapchain();
};

std::shared_ptr<DeviceState> lock(const std::weak_ptr<DeviceState>& device);
void report(const std::weak_ptr<DeviceState>& device, ErrorFilter type, std::string message);

// A command buffer begun for one-time submission.
Result<std::shared_ptr<CommandBufferState>> begin_commands(const std::shared_ptr<DeviceCore>& core,
                                                           const std::string& label);
// Makes all earlier writes of every kind visible to all later access.
void full_barrier(VkCommandBuffer commands);
void image_layout(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect,
                  VkImageLayout from, VkImageLayout to);

// Vulkan spellings of the layer's values.
VkFormat vk_format(TextureFormat format);
VkFormat vk_vertex_format(VertexFormat format);
VkCompareOp vk_compare(CompareFunction function);
VkImageAspectFlags vk_aspect(TextureFormat format);
std::optional<TextureFormat> from_vk_format(VkFormat format);

std::string quoted(const std::string& label);

}  // namespace gpu::detail
