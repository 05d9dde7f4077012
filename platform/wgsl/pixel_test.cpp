// Pixel tests on the Vulkan driver (Mesa's software one here): WGSL's
// semantics survive translation where GLSL would differ. One full-screen
// triangle draws a 4 x 1 RGBA8 target; each pixel shows one behaviour and is
// compared with a CPU reference within 1/255.
#include "wgsl/wgsl.hpp"

#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Value-initialisation zeroes every field, so pNext is null and all flags, counts and pointers a
// caller leaves alone are zero. Callers set sType here and then fill in only what differs from
// zero.
template <class T>
T info(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

// One draw runs all the cases: pixel centres lie at x = 0.5, 1.5, 2.5 and 3.5, so u32(frag.x) is 0
// to 3 and the default case is pixel 3. The vertex indices 0, 1, 2 give p = (0,0), (2,0), (0,2),
// hence clip positions (-1,-1), (3,-1), (-1,3), a triangle that contains the whole target.
// Operands come from the buffer, so their values are known only when the shader runs.
const char* kShader = R"(
@group(0) @binding(0) var<storage, read_write> data: array<f32>;
@group(0) @binding(1) var depth: texture_depth_2d;
@group(0) @binding(2) var nearest: sampler_comparison;
@group(0) @binding(3) var linear: sampler_comparison;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let x = u32(frag.x);
    switch x {
        case 0u: {
            // Halves round to even.
            return vec4<f32>(round(data[0]) / 4.0, round(data[1]) / 4.0, (round(data[2]) + 4.0) / 8.0, round(data[3]));
        }
        case 1u: {
            return vec4<f32>(smoothstep(0.0, 1.0, data[4]), smoothstep(0.0, 1.0, data[5]), smoothstep(0.2, 0.6, data[6]), 1.0);
        }
        case 2u: {
            // Texel (0, 0) holds 0.2 and (1, 0) 0.4; the linear sample in the middle sees all four.
            let a = textureSampleCompare(depth, nearest, vec2<f32>(0.25, 0.25), 0.3);
            let b = textureSampleCompare(depth, nearest, vec2<f32>(0.75, 0.25), 0.3);
            let c = textureSampleCompareLevel(depth, linear, vec2<f32>(0.5, 0.5), 0.5);
            return vec4<f32>(a, b, c, 1.0);
        }
        default: {
            // An index far past the end is clamped: it neither crashes nor reaches other memory.
            let i = u32(data[8]);
            let v = data[i];
            data[i] = 0.25;
            let zero = i32(data[9]);
            let q = 7 / zero;
            let r = 7 % zero;
            return vec4<f32>(v, f32(q) / 8.0, f32(r), 1.0);
        }
    }
}
)";

// One pixel for each branch of the switch in kShader. The image, viewport, scissor and readback
// buffer all take their width from here.
constexpr std::uint32_t kWidth = 4;
// The number of floats in the storage buffer. The shaders index it by hand: kShader expects its
// out-of-range access to land on element 11, and later shaders read element 11 as a zero, so
// changing the size means changing them too.
constexpr std::uint32_t kFloats = 12;

// The smallest Vulkan set-up that draws one triangle and reads it back.
class Vulkan {
public:
    // The message of the last fail(). It is meaningful once open() has returned false or draw()
    // has returned nullopt.
    std::string error;

    // Must succeed before any other method is used, as they all need device_. It takes the first
    // graphics-capable queue family of the first device that has one. On an early return the
    // destructor releases whatever was created so far, going by which handles are set.
    bool open() {
        auto app = info<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
        app.apiVersion = VK_API_VERSION_1_1;
        auto ici = info<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
        ici.pApplicationInfo = &app;
        if (vkCreateInstance(&ici, nullptr, &instance_) != VK_SUCCESS) return fail("no Vulkan instance");
        std::uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance_, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(instance_, &count, devices.data());
        for (VkPhysicalDevice d : devices) {
            // Vulkan lists are read in two calls: the first, with a null array, gives the count,
            // and the second fills an array of that size.
            std::uint32_t qn = 0;
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, nullptr);
            std::vector<VkQueueFamilyProperties> qs(qn);
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, qs.data());
            for (std::uint32_t i = 0; i < qn; ++i) {
                if (qs[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                    physical_ = d;
                    family_ = i;
                    break;
                }
            }
            // The inner break only leaves the family loop. This one stops at the first matching
            // device, so that physical_ and family_ stay a pair. With no devices at all, physical_
            // is still null after the loop.
            if (physical_) break;
        }
        if (!physical_) return fail("no Vulkan device with graphics");
        VkPhysicalDeviceFeatures have{};
        vkGetPhysicalDeviceFeatures(physical_, &have);
        // The shaders write to `data` from the fragment stage, which Vulkan allows only with this
        // feature.
        if (!have.fragmentStoresAndAtomics) return fail("the device cannot store from fragment shaders");
        // A feature that the device supports still has to be requested when the device is created.
        // Everything else stays off, so a shader that needs a further feature must have it checked
        // and enabled here.
        VkPhysicalDeviceFeatures want{};
        want.fragmentStoresAndAtomics = VK_TRUE;
        const float priority = 1.0f;
        auto qci = info<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
        qci.queueFamilyIndex = family_;
        qci.queueCount = 1;
        qci.pQueuePriorities = &priority;
        auto dci = info<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qci;
        dci.pEnabledFeatures = &want;
        if (vkCreateDevice(physical_, &dci, nullptr, &device_) != VK_SUCCESS) return fail("no Vulkan device");
        vkGetDeviceQueue(device_, family_, 0, &queue_);
        auto pci = info<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
        // Command buffers from this pool can be submitted only to queues of the same family, so it
        // has to match the family of queue_.
        pci.queueFamilyIndex = family_;
        vkCreateCommandPool(device_, &pci, nullptr, &pool_);
        return true;
    }

    // The wait comes first because the cleanup functions destroy objects that submitted work might
    // still be using. Pool and device follow, then the instance, since children must go before the
    // parent they were created from. Destroying the pool also frees the command buffer that draw()
    // allocated.
    ~Vulkan() {
        if (device_) {
            vkDeviceWaitIdle(device_);
            for (auto& f : cleanup_) f();
            vkDestroyCommandPool(device_, pool_, nullptr);
            vkDestroyDevice(device_, nullptr);
        }
        if (instance_) vkDestroyInstance(instance_, nullptr);
    }

    // Plain handles without ownership: copies are cheap, and the Vulkan object that made the
    // buffer destroys it. `mapped` is therefore valid only as long as that object lives.
    struct Buffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        void* mapped = nullptr;
    };

    // Makes a buffer the CPU can reach through `mapped` for its whole life. Freeing the memory
    // ends the mapping, so there is no separate unmap.
    Buffer host_buffer(VkDeviceSize size, VkBufferUsageFlags usage) {
        Buffer b;
        auto bci = info<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        bci.size = size;
        bci.usage = usage;
        vkCreateBuffer(device_, &bci, nullptr, &b.buffer);
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(device_, b.buffer, &req);
        // Host-visible memory can be mapped, and coherent memory needs no explicit flush or
        // invalidate around the memcpy calls on `mapped`.
        b.memory = allocate(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(device_, b.buffer, b.memory, 0);
        vkMapMemory(device_, b.memory, 0, size, 0, &b.mapped);
        // The handles are captured by value because `b` is a local that is gone when the cleanup
        // runs.
        cleanup_.push_back([this, b] {
            vkDestroyBuffer(device_, b.buffer, nullptr);
            vkFreeMemory(device_, b.memory, nullptr);
        });
        return b;
    }

    // A single-sampled 2D image with one mip level and one layer. The layout starts as undefined,
    // the zero value, so a barrier or a render pass has to move it to a usable layout first.
    VkImage image(VkFormat format, std::uint32_t w, std::uint32_t h, VkImageUsageFlags usage) {
        auto ici = info<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
        ici.imageType = VK_IMAGE_TYPE_2D;
        ici.format = format;
        ici.extent = {w, h, 1};
        ici.mipLevels = 1;
        ici.arrayLayers = 1;
        ici.samples = VK_SAMPLE_COUNT_1_BIT;
        // Optimal tiling leaves the texel order to the driver, so the CPU cannot fill or read the
        // image directly. That is why draw() goes through the staging and readback buffers.
        ici.tiling = VK_IMAGE_TILING_OPTIMAL;
        ici.usage = usage;
        VkImage img;
        vkCreateImage(device_, &ici, nullptr, &img);
        VkMemoryRequirements req;
        vkGetImageMemoryRequirements(device_, img, &req);
        VkDeviceMemory mem = allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        vkBindImageMemory(device_, img, mem, 0);
        cleanup_.push_back([this, img, mem] {
            vkDestroyImage(device_, img, nullptr);
            vkFreeMemory(device_, mem, nullptr);
        });
        return img;
    }

    VkImageView view(VkImage img, VkFormat format, VkImageAspectFlags aspect) {
        auto vci = info<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
        vci.image = img;
        vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vci.format = format;
        // The fields are aspect, first mip level, level count, first layer and layer count: the
        // one level and one layer that image() creates.
        vci.subresourceRange = {aspect, 0, 1, 0, 1};
        VkImageView v;
        vkCreateImageView(device_, &vci, nullptr, &v);
        cleanup_.push_back([this, v] { vkDestroyImageView(device_, v, nullptr); });
        return v;
    }

    // With LESS_OR_EQUAL a texel passes when reference <= texel, and gives 1, otherwise 0. The
    // filter then works on those results and not on the depths: the linear sampler compares 0.5
    // with 0.2, 0.4, 0.6 and 0.8 to get 0, 0, 1, 1, and blends them to 0.5 at the centre.
    VkSampler compare_sampler(VkFilter filter) {
        auto sci = info<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
        sci.magFilter = sci.minFilter = filter;
        sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        sci.compareEnable = VK_TRUE;
        sci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
        sci.maxLod = 0.0f;
        VkSampler s;
        vkCreateSampler(device_, &sci, nullptr, &s);
        cleanup_.push_back([this, s] { vkDestroySampler(device_, s, nullptr); });
        return s;
    }

    VkShaderModule module(const std::vector<std::uint32_t>& words) {
        auto sci = info<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        // codeSize counts bytes, while the vector holds 32-bit words.
        sci.codeSize = words.size() * 4;
        sci.pCode = words.data();
        // The handle starts as null so that draw() can tell a failed creation by testing it.
        // Destroying a null handle does nothing, so the cleanup entry is harmless in that case.
        VkShaderModule m = VK_NULL_HANDLE;
        vkCreateShaderModule(device_, &sci, nullptr, &m);
        cleanup_.push_back([this, m] { vkDestroyShaderModule(device_, m, nullptr); });
        return m;
    }

    // Draws the triangle with the two stages; returns the target's RGBA bytes.
    std::optional<std::vector<std::uint8_t>> draw(const std::vector<std::uint32_t>& vs, const std::vector<std::uint32_t>& fs,
                                                  Buffer data, std::vector<float> depth_texels) {
        // Depth texture, uploaded through a staging buffer.
        Buffer staging = host_buffer(depth_texels.size() * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        // Texels are tightly packed floats, row by row: {0.2, 0.4, 0.6, 0.8} puts 0.2 and 0.4 in
        // row 0. The copy below reads a 2 x 2 image, so depth_texels must hold four values.
        std::memcpy(staging.mapped, depth_texels.data(), depth_texels.size() * 4);
        VkImage depth = image(VK_FORMAT_D32_SFLOAT, 2, 2, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
        VkImageView depth_view = view(depth, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
        // Written as a colour attachment and then copied out, hence the two usages. UNORM clamps
        // each channel to 0..1 and stores it in steps of 1/255, which sets the tolerance in
        // expect_pixel().
        VkImage colour = image(VK_FORMAT_R8G8B8A8_UNORM, kWidth, 1, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
        VkImageView colour_view = view(colour, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT);
        // Four bytes for each pixel, 16 in all.
        Buffer readback = host_buffer(kWidth * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        VkSampler nearest = compare_sampler(VK_FILTER_NEAREST);
        VkSampler linear = compare_sampler(VK_FILTER_LINEAR);

        // The index in these arrays is the @binding number in the shader. The layout and the
        // descriptor writes both use `types`, so the two cannot disagree. A shader that uses only
        // `data` can still run with this layout, since it may hold bindings the shader does not
        // mention.
        VkDescriptorSetLayoutBinding b[4] = {};
        const VkDescriptorType types[4] = {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                                           VK_DESCRIPTOR_TYPE_SAMPLER, VK_DESCRIPTOR_TYPE_SAMPLER};
        for (std::uint32_t i = 0; i < 4; ++i) {
            b[i].binding = i;
            b[i].descriptorType = types[i];
            b[i].descriptorCount = 1;
            // The vertex shaders build positions from the vertex index alone, so only the fragment
            // stage needs access.
            b[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
        }
        auto lci = info<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
        lci.bindingCount = 4;
        lci.pBindings = b;
        VkDescriptorSetLayout set_layout;
        vkCreateDescriptorSetLayout(device_, &lci, nullptr, &set_layout);
        cleanup_.push_back([this, set_layout] { vkDestroyDescriptorSetLayout(device_, set_layout, nullptr); });
        // The pool has to cover the one set exactly as the layout describes it: two samplers, and
        // one of each other type.
        VkDescriptorPoolSize sizes[3] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}, {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1}, {VK_DESCRIPTOR_TYPE_SAMPLER, 2}};
        auto dpci = info<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
        dpci.maxSets = 1;
        dpci.poolSizeCount = 3;
        dpci.pPoolSizes = sizes;
        VkDescriptorPool dpool;
        vkCreateDescriptorPool(device_, &dpci, nullptr, &dpool);
        cleanup_.push_back([this, dpool] { vkDestroyDescriptorPool(device_, dpool, nullptr); });
        auto dsai = info<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
        dsai.descriptorPool = dpool;
        dsai.descriptorSetCount = 1;
        dsai.pSetLayouts = &set_layout;
        VkDescriptorSet set;
        vkAllocateDescriptorSets(device_, &dsai, &set);
        // The range is 48 bytes. The length of the run-time sized array `data` follows from it, 48
        // / 4 = 12 elements, so the last valid index is 11.
        VkDescriptorBufferInfo dbi{data.buffer, 0, kFloats * 4};
        // The layout named here must be the one the image is in when the shader samples it, which
        // the to_read barrier sets up.
        VkDescriptorImageInfo dii{VK_NULL_HANDLE, depth_view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkDescriptorImageInfo s0{nearest, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        VkDescriptorImageInfo s1{linear, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        VkWriteDescriptorSet w[4] = {};
        for (std::uint32_t i = 0; i < 4; ++i) {
            w[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w[i].dstSet = set;
            w[i].dstBinding = i;
            w[i].descriptorCount = 1;
            w[i].descriptorType = types[i];
        }
        // Which pointer Vulkan reads depends on the descriptor type: pBufferInfo for the storage
        // buffer, pImageInfo for images and samplers alike. The info structs must stay alive until
        // the update call below.
        w[0].pBufferInfo = &dbi;
        w[1].pImageInfo = &dii;
        w[2].pImageInfo = &s0;
        w[3].pImageInfo = &s1;
        vkUpdateDescriptorSets(device_, 4, w, 0, nullptr);

        VkAttachmentDescription att{};
        att.format = VK_FORMAT_R8G8B8A8_UNORM;
        att.samples = VK_SAMPLE_COUNT_1_BIT;
        att.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        att.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        att.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // The old contents do not matter, because the load operation clears the target.
        att.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The render pass leaves the target in the layout that the copy to `readback` names as its
        // source.
        att.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription sub{};
        sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        sub.colorAttachmentCount = 1;
        sub.pColorAttachments = &ref;
        auto rpci = info<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
        rpci.attachmentCount = 1;
        rpci.pAttachments = &att;
        rpci.subpassCount = 1;
        rpci.pSubpasses = &sub;
        VkRenderPass pass;
        vkCreateRenderPass(device_, &rpci, nullptr, &pass);
        cleanup_.push_back([this, pass] { vkDestroyRenderPass(device_, pass, nullptr); });
        auto fci = info<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
        fci.renderPass = pass;
        fci.attachmentCount = 1;
        fci.pAttachments = &colour_view;
        fci.width = kWidth;
        fci.height = 1;
        fci.layers = 1;
        VkFramebuffer framebuffer;
        vkCreateFramebuffer(device_, &fci, nullptr, &framebuffer);
        cleanup_.push_back([this, framebuffer] { vkDestroyFramebuffer(device_, framebuffer, nullptr); });

        auto plci = info<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        plci.setLayoutCount = 1;
        plci.pSetLayouts = &set_layout;
        VkPipelineLayout layout;
        vkCreatePipelineLayout(device_, &plci, nullptr, &layout);
        cleanup_.push_back([this, layout] { vkDestroyPipelineLayout(device_, layout, nullptr); });
        VkPipelineShaderStageCreateInfo stages[2] = {};
        stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        // The pipeline looks the entry point up by the name in the SPIR-V, which is "main" here,
        // although the WGSL functions are called vs_main and fs_main.
        stages[0].module = module(vs);
        stages[0].pName = "main";
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = module(fs);
        stages[1].pName = "main";
        // Both modules are already in cleanup_, so returning here leaks neither, even if just one
        // of them failed.
        if (!stages[0].module || !stages[1].module) {
            fail("shader module creation failed");
            return std::nullopt;
        }
        // Left empty, as there are no vertex buffers: the shader derives each position from its
        // vertex index.
        auto vin = info<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
        auto ia = info<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
        ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkViewport viewport{0, 0, static_cast<float>(kWidth), 1, 0, 1};
        VkRect2D scissor{{0, 0}, {kWidth, 1}};
        auto vp = info<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
        vp.viewportCount = 1;
        vp.pViewports = &viewport;
        vp.scissorCount = 1;
        vp.pScissors = &scissor;
        auto rs = info<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
        rs.polygonMode = VK_POLYGON_MODE_FILL;
        // Without culling, the winding order of the generated triangle has no effect on whether it
        // is drawn.
        rs.cullMode = VK_CULL_MODE_NONE;
        rs.lineWidth = 1.0f;
        auto ms = info<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
        ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineColorBlendAttachmentState blend{};
        // All four channels are written; a zero mask would leave just the clear colour. Blending
        // stays disabled, so the shader's output reaches the target unmixed.
        blend.colorWriteMask = 0xf;
        auto cb = info<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
        cb.attachmentCount = 1;
        cb.pAttachments = &blend;
        auto gpci = info<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
        gpci.stageCount = 2;
        gpci.pStages = stages;
        gpci.pVertexInputState = &vin;
        gpci.pInputAssemblyState = &ia;
        gpci.pViewportState = &vp;
        gpci.pRasterizationState = &rs;
        gpci.pMultisampleState = &ms;
        gpci.pColorBlendState = &cb;
        gpci.layout = layout;
        gpci.renderPass = pass;
        VkPipeline pipeline;
        if (vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &gpci, nullptr, &pipeline) != VK_SUCCESS) {
            fail("pipeline creation failed");
            return std::nullopt;
        }
        // Registered only after the result check, since `pipeline` holds no usable handle when
        // creation fails.
        cleanup_.push_back([this, pipeline] { vkDestroyPipeline(device_, pipeline, nullptr); });

        auto cbai = info<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        cbai.commandPool = pool_;
        cbai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        cbai.commandBufferCount = 1;
        VkCommandBuffer cmd;
        vkAllocateCommandBuffers(device_, &cbai, &cmd);
        auto begin = info<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        vkBeginCommandBuffer(cmd, &begin);
        // Prepares the depth image for the upload. Coming from the undefined layout discards the
        // contents, which is fine here because the copy overwrites every texel. There is no
        // earlier access to wait for, so srcAccessMask stays zero.
        auto to_dst = info<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        to_dst.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_dst.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        to_dst.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_dst.srcQueueFamilyIndex = to_dst.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_dst.image = depth;
        to_dst.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &to_dst);
        // With bufferRowLength and bufferImageHeight at zero, the buffer is taken as tightly
        // packed, matching the memcpy into `staging`.
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        copy.imageExtent = {2, 2, 1};
        vkCmdCopyBufferToImage(cmd, staging.buffer, depth, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        // Starts from to_dst to keep the image, range and queue family fields; only accesses and
        // layouts change. The fragment stage must wait for the upload, or it could sample the
        // texture before the texels arrive.
        VkImageMemoryBarrier to_read = to_dst;
        to_read.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_read.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        to_read.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_read.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1, &to_read);
        VkClearValue clear{};
        auto rpbi = info<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
        rpbi.renderPass = pass;
        rpbi.framebuffer = framebuffer;
        rpbi.renderArea = scissor;
        rpbi.clearValueCount = 1;
        rpbi.pClearValues = &clear;
        vkCmdBeginRenderPass(cmd, &rpbi, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
        // Three vertices, one instance. The indices 0 to 2 are the vertex shader's only input.
        vkCmdDraw(cmd, 3, 1, 0, 0);
        vkCmdEndRenderPass(cmd);
        VkBufferImageCopy back{};
        back.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        back.imageExtent = {kWidth, 1, 1};
        vkCmdCopyImageToBuffer(cmd, colour, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &back);
        // Makes two results visible to the CPU: the pixels copied to `readback` and the shader's
        // own writes to `data`, which callers read through its mapping after the draw. Coherent
        // memory does not replace this barrier. A shader that stores from another stage would need
        // that stage added here.
        auto host = info<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_WRITE_BIT;
        host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                             &host, 0, nullptr, 0, nullptr);
        vkEndCommandBuffer(cmd);
        auto submit = info<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        // Waiting for the queue to go idle takes the place of a fence. Once it returns, the GPU
        // has finished and the mapped buffers hold their final contents.
        if (vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE) != VK_SUCCESS || vkQueueWaitIdle(queue_) != VK_SUCCESS) {
            fail("submission failed");
            return std::nullopt;
        }
        const auto* p = static_cast<const std::uint8_t*>(readback.mapped);
        // The bytes are copied out, so the result stays valid after the Vulkan object and its
        // readback buffer are gone.
        return std::vector<std::uint8_t>(p, p + kWidth * 4);
    }

private:
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    std::uint32_t family_ = 0;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    // One entry for each object made after open(), added right after its creation. The entries
    // capture `this` and read device_ when they run, so the object must stay in place, and they
    // have to run before the device is destroyed.
    std::vector<std::function<void()>> cleanup_;

    // Returns false so that open() can record the message and leave in one statement. draw()
    // ignores the result and returns nullopt itself.
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // Gives each buffer or image an allocation of its own, which is why the callers bind at offset
    // 0.
    VkDeviceMemory allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags flags) {
        VkPhysicalDeviceMemoryProperties props;
        vkGetPhysicalDeviceMemoryProperties(physical_, &props);
        std::uint32_t type = 0;
        for (std::uint32_t i = 0; i < props.memoryTypeCount; ++i) {
            // Bit i of memoryTypeBits says whether the resource may live in memory type i. The
            // type must also have all the requested flags: for host-visible and coherent (2 | 4 =
            // 6), a type with flags 7 fits and one with flags 2 does not.
            if ((req.memoryTypeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags) {
                type = i;
                break;
            }
        }
        auto mai = info<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        // The size comes from the driver's requirements, which may exceed what the caller asked
        // for because of padding or tiling.
        mai.allocationSize = req.size;
        mai.memoryTypeIndex = type;
        VkDeviceMemory mem = VK_NULL_HANDLE;
        vkAllocateMemory(device_, &mai, nullptr, &mem);
        return mem;
    }
};

// The formula WGSL defines, done on the CPU. For (0.2, 0.6, 0.5), t = 0.3 / 0.4 = 0.75 and the
// result is 0.5625 * 1.5 = 0.84375.
float smoothstep_ref(float lo, float hi, float x) {
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Pixel x starts at byte x * 4 in RGBA order, so channel 1 of pixel 2 is byte 9. The tolerance is
// one 8-bit step, plus a little for float error in the division and subtraction.
void expect_pixel(const std::vector<std::uint8_t>& px, std::uint32_t x, std::array<float, 4> want, const char* what) {
    for (std::uint32_t c = 0; c < 4; ++c) {
        const float got = px[x * 4 + c] / 255.0f;
        EXPECT_NEAR(got, want[c], 1.0f / 255.0f + 1e-6f) << what << ", channel " << c;
    }
}

// A storage buffer and a vertex shader that covers the target, for fragment
// shaders to follow.
const std::string kDataAndQuad = R"(
@group(0) @binding(0) var<storage, read_write> data: array<f32>;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex and fragment SPIR-V of a shader with `vs_main` and `fs_main`,
// or the first error.
struct Stages {
    // Both are left empty when `error` is set; an empty `error` means that both stages compiled.
    std::vector<std::uint32_t> vs, fs;
    std::string error;
};

// Loads the text once and compiles each entry point from the same shader. It stops at the first
// failure, so callers must check `error` before they draw.
Stages compile_stages(const std::string& text) {
    auto shader = wgsl::load(text);
    if (!shader) return {{}, {}, shader.error().text()};
    auto vs = wgsl::compile(*shader, "vs_main");
    if (!vs) return {{}, {}, vs.error().text()};
    auto fs = wgsl::compile(*shader, "fs_main");
    if (!fs) return {{}, {}, fs.error().text()};
    return {vs->spirv, fs->spirv, {}};
}

// Draws with the storage buffer holding `floats`, which the draw may change,
// and an empty depth texture.
std::optional<std::vector<std::uint8_t>> draw_with(const Stages& stages, std::array<float, kFloats>& floats, std::string& error) {
    // Each call has its own instance and device, so no state carries over from one test to the
    // next.
    Vulkan vk;
    // The comma expression stores the message and then yields nullopt as the return value.
    if (!vk.open()) return error = vk.error, std::nullopt;
    Vulkan::Buffer data = vk.host_buffer(kFloats * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    std::memcpy(data.mapped, floats.data(), sizeof floats);
    // The descriptor set in draw() includes the depth texture for any shader, so four texels are
    // supplied even though these shaders do not sample it.
    auto pixels = vk.draw(stages.vs, stages.fs, data, {0.0f, 0.0f, 0.0f, 0.0f});
    if (!pixels) error = vk.error;
    // This has to happen before `vk` goes out of scope, as its destructor frees the mapped memory.
    std::memcpy(floats.data(), data.mapped, sizeof floats);
    return pixels;
}

// Draws over a zeroed buffer and compares its first floats with `want`.
void expect_written(const Stages& stages, std::initializer_list<float> want) {
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ(stages.error, "");
    // The shaders that use this helper read element 11 as a zero known only at run time and store
    // their results below it.
    std::array<float, kFloats> got = {};
    std::string error;
    ASSERT_TRUE(draw_with(stages, got, error)) << error;
    // The comparison is exact, so expected values must be representable as floats. Integers
    // qualify up to 2^24; the largest used here, 0x0005807f, is 360575.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want.begin()[i]) << i;
}

TEST(Pixels, WgslSemanticsOnTheDriver) {
    const Stages stages = compile_stages(kShader);
    ASSERT_EQ(stages.error, "");

    Vulkan vk;
    ASSERT_TRUE(vk.open()) << vk.error;
    Vulkan::Buffer data = vk.host_buffer(kFloats * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    // Elements 0 to 3 feed round, 4 to 6 smoothstep, 8 is the index far past the end, 9 the zero
    // divisor, and 11 the last element, which the clamped access must read as 0.75 and then
    // overwrite. Elements 7 and 10 are not used by name.
    const float inputs[kFloats] = {2.5f, 3.5f, -2.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0.0f, 1.0e6f, 0.0f, 0.0f, 0.75f};
    std::memcpy(data.mapped, inputs, sizeof inputs);
    auto pixels = vk.draw(stages.vs, stages.fs, data, {0.2f, 0.4f, 0.6f, 0.8f});
    ASSERT_TRUE(pixels) << vk.error;

    // round: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2, 0.5 -> 0.
    expect_pixel(*pixels, 0, {std::nearbyint(2.5f) / 4.0f, std::nearbyint(3.5f) / 4.0f, (std::nearbyint(-2.5f) + 4.0f) / 8.0f, 0.0f}, "round");
    // Stricter than the check above, whose tolerance would also take 127: 0.5 * 255 = 127.5 has to
    // be stored as 128. Rounding 2.5 up to 3 would give 0.75, or about 191.
    EXPECT_EQ((*pixels)[0], 128);
    // The expected values are 0.15625, 0.5 and 0.84375. The last input, 0.5 between edges 0.2 and
    // 0.6, shows that the edges are applied and not just the curve.
    expect_pixel(*pixels, 1, {smoothstep_ref(0, 1, 0.25f), smoothstep_ref(0, 1, 0.5f), smoothstep_ref(0.2f, 0.6f, 0.5f), 1.0f}, "smoothstep");
    // Comparison: 0.3 <= 0.2 fails, 0.3 <= 0.4 passes; 0.5 passes for two of the four texels.
    expect_pixel(*pixels, 2, {0.0f, 1.0f, 0.5f, 1.0f}, "comparison sampling");
    // Out of range: the read and the write land on the last element; 7 / 0 = 7, 7 % 0 = 0.
    expect_pixel(*pixels, 3, {0.75f, 7.0f / 8.0f, 0.0f, 1.0f}, "out-of-range index and division by zero");
    // The mapping still belongs to `vk`, which lives to the end of the test, so the buffer can be
    // read in place.
    const auto* after = static_cast<const float*>(data.mapped);
    EXPECT_EQ(after[kFloats - 1], 0.25f);
    // Every element but the last must be untouched, which shows that the clamped write went to
    // element 11 and nowhere else in the buffer.
    for (std::uint32_t i = 0; i + 1 < kFloats; ++i) EXPECT_EQ(after[i], inputs[i]) << i;
}

}  // namespace

namespace {

// A literal shifted by a run-time amount is an i32 on the GPU too.
TEST(Pixels, LiteralShiftedByARunTimeAmount) {
    // The amount comes from the buffer, so the shift cannot be worked out while compiling. The
    // second channel depends on a signed shift: -16 >> 3 = -2, and -2 / -4 = 0.5. An unsigned
    // shift would give a large positive number, which turns negative after the division and is
    // stored as 0.
    const Stages stages = compile_stages(kDataAndQuad + R"(
@fragment
fn fs_main() -> @location(0) vec4<f32> {
    let n = u32(data[0]);
    return vec4f(f32(1 << n) / 16.0, f32(-16 >> n) / -4.0, 0.0, 1.0);
}
)");
    ASSERT_EQ(stages.error, "");
    // Only the first element is given, the shift amount; the others become zero.
    std::array<float, kFloats> data = {3.0f};
    std::string error;
    auto pixels = draw_with(stages, data, error);
    ASSERT_TRUE(pixels) << error;
    // 1 << 3 = 8 and -16 >> 3 = -2.
    expect_pixel(*pixels, 0, {0.5f, 0.5f, 0.0f, 1.0f}, "shifts");
}

}  // namespace

namespace {

// Bit counts and byte packing, which the GPU has no one instruction for.
TEST(Pixels, BitCountsAndBytePackingOnTheDriver) {
    // `z` is zero, but read from the buffer, so adding it keeps the operands from being constants.
    // The four pixels all run this code and store the same values, so their order does not matter.
    // Element 11 is never written, which keeps `z` zero for each of them. The zero inputs cover
    // the edge case where both counts must be 32, the full width.
    const Stages stages = compile_stages(kDataAndQuad + R"(
@fragment
fn fs_main() -> @location(0) vec4<f32> {
    let z = u32(data[11]);
    data[0] = f32(countLeadingZeros(z));
    data[1] = f32(countLeadingZeros(vec2u(z + 1u)).y);
    data[2] = f32(countLeadingZeros(i32(z) - 1));
    data[3] = f32(countTrailingZeros(z));
    data[4] = f32(countTrailingZeros(i32(z) + 8));
    data[5] = f32(dot4I8Packed(pack4xI8(vec4i(1, -1, 2, -2)), pack4xI8(vec4i(3, 4, -5, 6) + i32(z))));
    data[6] = f32(dot4U8Packed(0x01020304u + z, 0x05060708u));
    let s = unpack4xI8(0x80ff7f01u + z);
    data[7] = f32(s.z);
    data[8] = f32(s.w + s.y);
    data[9] = f32(pack4xI8Clamp(vec4i(300, -300, 5, i32(z))));
    data[10] = f32(pack4xU8Clamp(vec4u(300u, 1u, 2u, z)) + unpack4xU8(0x80ff7f01u).z);
    return vec4f(0.0);
}
)");
    // 1*3 - 1*4 + 2*-5 - 2*6; 1*5 + 2*6 + 3*7 + 4*8; bytes 01 7f ff 80 from the low end;
    // 127, -128 (0x80), 5, 0; 0x000201ff + 255.
    expect_written(stages, {32, 31, 0, 32, 3, -23, 70, -1, -128 + 127, 0x0005807f, 0x000201ff + 255});
}

}  // namespace

namespace {

// modf and frexp keep the sign on the fraction and give a fraction in [0.5, 1).
TEST(Pixels, ModfAndFrexpOnTheDriver) {
    // `x` is again a zero from the buffer, which makes every argument a run-time value. Two
    // results share an element where that loses nothing: v.fract.x + v.whole.x * 10 = 0.5 + 10 =
    // 10.5 shows both parts. Frexp of zero is a case of its own, as no fraction in [0.5, 1) can
    // represent it; fraction and exponent must both be 0.
    const Stages stages = compile_stages(kDataAndQuad + R"(
@fragment
fn fs_main() -> @location(0) vec4<f32> {
    let x = data[11];
    let m = modf(x - 2.75);
    let v = modf(vec2f(x + 1.5, x - 0.5));
    let f = frexp(x + 12.0);
    let z = frexp(x);
    data[0] = m.fract;
    data[1] = m.whole;
    data[2] = v.fract.x + v.whole.x * 10.0;
    data[3] = v.fract.y;
    data[4] = f.fract;
    data[5] = f32(f.exp);
    data[6] = z.fract + f32(z.exp);
    return vec4f(0.0);
}
)");
    // -2.75 = -2 + -0.75; 1.5 = 1 + 0.5; -0.5 = -0 + -0.5; 12 = 0.75 * 2^4; 0 = 0 * 2^0.
    expect_written(stages, {-0.75f, -2.0f, 10.5f, -0.5f, 0.75f, 4.0f, 0.0f});
}

}  // namespace
