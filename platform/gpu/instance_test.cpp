// Instances, adapters and devices: back-end choice, the software adapter,
// features and limits.

#include <cstdlib>

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using ::testing::HasSubstr;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Keeps the pointer name, not a copy of the text, and uses it again in the destructor, so the
    // name has to outlive the object; a literal does. The old value is copied into a string,
    // because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    // A variable that was not set before is removed rather than left empty, so later tests see the
    // environment as it was.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Instance, EnvironmentOverridesBackendsAndValidation) {
    struct Case {
        const char* backends;
        const char* validation;
        std::uint32_t want_backends;
        std::uint32_t want_flags;
    };
    // The last row shows that a name outside the known list gives an empty set, 0, and does not
    // fall back to Primary.
    const Case cases[] = {
        {"", "", Backend::Primary, 0},
        {"vulkan", "1", Backend::Vulkan, InstanceFlag::Validation | InstanceFlag::Debug},
        {"gl,metal", "0", Backend::Gl | Backend::Metal, 0},
        {"nonsense", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backends);
        // Both overrides live for one pass of the loop, so no case sees the values of the case
        // before it.
        ScopedEnv backends("GPU_BACKEND", c.backends);
        ScopedEnv validation("GPU_VALIDATION", c.validation);
        InstanceDescriptor descriptor = with_env({});
        EXPECT_EQ(descriptor.backends, c.want_backends);
        EXPECT_EQ(descriptor.flags, c.want_flags);
    }
    // Bits 1, 2, 3 and 5 give 2 + 4 + 8 + 32 = 46; Gl, which is 16, is not among the primary
    // back-ends.
    EXPECT_EQ(Backend::Primary, 46u);
}

TEST(Instance, BackendSetWithoutVulkanCannotOpen) {
    auto instance = Instance::create({Backend::Gl, 0, {}});
    ASSERT_FALSE(instance);
    EXPECT_THAT(instance.error().text(), HasSubstr("only Vulkan"));
}

TEST(Instance, EmptyWindowHandlesAreRefused) {
    pin_vulkan_modules();
    auto instance = Instance::create();
    ASSERT_TRUE(instance) << instance.error().text();
    // One target for each window system, both with default-made handles. The message is checked
    // too, so that a failure for some other reason does not pass.
    for (const SurfaceTarget& target : {SurfaceTarget{XlibWindow{}}, SurfaceTarget{WaylandWindow{}}}) {
        auto surface = instance->create_surface(target);
        ASSERT_FALSE(surface);
        EXPECT_THAT(surface.error().message, HasSubstr("handles are empty"));
    }
}

using AdapterTest = GpuTest;

TEST_F(AdapterTest, SoftwareAdapterIsAcceptedAndMeetsTheBaseline) {
    const Limits& limits = adapter().limits();
    const Limits baseline = Limits::baseline();
    EXPECT_GE(limits.max_bind_groups, baseline.max_bind_groups);
    EXPECT_GE(limits.max_uniform_buffer_binding_size, 16384u);
    EXPECT_GE(limits.max_storage_buffer_binding_size, 128ull << 20);
    EXPECT_GE(limits.max_color_attachments, 4u);
    EXPECT_GE(limits.max_vertex_buffer_array_stride, 2048u);
    EXPECT_GE(limits.max_texture_dimension_2d, 2048u);
    EXPECT_FALSE(adapter().info().name.empty());
    // The device took the adapter's own texture size.
    EXPECT_EQ(device.limits().max_texture_dimension_2d, limits.max_texture_dimension_2d);
    // Unlike the texture size, this limit stays at 16384 even where the adapter offers more.
    EXPECT_EQ(device.limits().max_uniform_buffer_binding_size, 16384u);
}

TEST_F(AdapterTest, RequestsBeyondTheAdapterFail) {
    DeviceDescriptor greedy;
    greedy.required_limits.max_bind_groups = 1000;
    auto refused = adapter().request_device(greedy);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("max_bind_groups"));
    // Only an adapter without BC textures can show this refusal, so elsewhere the step is skipped.
    if (!adapter().features().texture_compression_bc) {
        DeviceDescriptor bc;
        bc.required_features.texture_compression_bc = true;
        EXPECT_FALSE(adapter().request_device(bc));
    }
}

TEST_F(AdapterTest, TexturesAboveTheDeviceLimitAreRefused) {
    // One texel past the limit, with a height of 1, so only the width can be the cause.
    std::uint32_t too_big = device.limits().max_texture_dimension_2d + 1;
    auto error = caught([&] { target(too_big, 1); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, HasSubstr("above the limit"));
}

}  // namespace
}  // namespace gpu::testing
