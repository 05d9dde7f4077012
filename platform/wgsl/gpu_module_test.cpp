// The GPU layer takes the translator's SPIR-V: modules and a pipeline made
// from WGSL raise no validation message (the fixture fails on any).
#include "wgsl/wgsl.hpp"

#include "wgsl/test_files.hpp"

#include "gpu/test_fixture.hpp"

#include <gtest/gtest.h>

namespace {

// Turns WGSL text into GPU shader modules on the fixture's device and checks that no error comes
// out on the way. The text is loaded once, each entry point in its reflection is compiled to
// SPIR-V separately, and the results go into one module descriptor. The tests do this inside
// caught, so an error raised while the lambda runs comes back as a value they can check.
class GpuModule : public gpu::testing::GpuTest {
protected:
    // Failures are recorded with EXPECT and an early empty return, because GoogleTest's ASSERT
    // macros only work in functions that return void.
    gpu::ShaderModule module_from(const std::string& label, const std::string& text) {
        auto shader = wgsl::load(text);
        EXPECT_TRUE(shader) << shader.error().text();
        gpu::ShaderModuleDescriptor d;
        d.label = label;
        if (!shader) return {};
        for (const wgsl::EntryPoint& ep : shader->reflection.entry_points) {
            auto compiled = wgsl::compile(*shader, ep.name);
            EXPECT_TRUE(compiled) << compiled.error().text();
            if (!compiled) return {};
            const std::uint32_t stage = ep.stage == wgsl::Stage::Vertex     ? gpu::ShaderStage::Vertex
                                        : ep.stage == wgsl::Stage::Fragment ? gpu::ShaderStage::Fragment
                                                                            : gpu::ShaderStage::Compute;
            // ep.name is what a pipeline asks for, such as "vs_main". The fixed "main" can repeat
            // because each entry carries its own SPIR-V.
            d.entry_points.push_back(gpu::ShaderEntryPoint{ep.name, stage, compiled->spirv, "main"});
        }
        return device.create_shader_module(d);
    }
};

TEST_F(GpuModule, ModulesFromWgslAreValid) {
    auto error = caught([&] {
        // The newline between the two files keeps the last line of the first from running into the
        // first line of the second.
        const auto remaster = module_from("remaster", wgsl_test::read_testdata("system/remaster.wgsl") + "\n" +
                                                          wgsl_test::read_testdata("system/remaster_main.wgsl"));
        EXPECT_TRUE(remaster.is_valid());
        const auto present = module_from("present", wgsl_test::read_testdata("system/post.wgsl") + "\n" +
                                                        wgsl_test::read_testdata("system/present.wgsl"));
        EXPECT_TRUE(present.is_valid());
        const auto model = module_from("model", wgsl_test::read_testdata("system/shader.wgsl"));
        EXPECT_TRUE(model.is_valid());
    });
    EXPECT_FALSE(error.has_value()) << (error ? error->message : std::string());
}

// The driver compiles at pipeline creation: an invariant position that it
// refuses shows only there, as a message the fixture fails on.
TEST_F(GpuModule, AnInvariantPositionBuildsASilentPipeline) {
    const char* text = R"(
struct Out {
    @invariant @builtin(position) clip: vec4<f32>,
    @location(0) colour: vec4<f32>,
};
@vertex fn vs_main(@location(0) p: vec3<f32>) -> Out {
    var o: Out;
    o.clip = vec4<f32>(p, 1.0);
    o.colour = vec4<f32>(p, 1.0);
    return o;
}
@fragment fn fs_main(v: Out) -> @location(0) vec4<f32> { return v.colour; }
)";
    auto error = caught([&] {
        gpu::ShaderModule module = module_from("invariant", text);
        gpu::RenderPipelineDescriptor d;
        d.label = "invariant";
        d.layout = device.create_pipeline_layout({"empty", {}});
        // The stride of 12 bytes is three 4-byte floats, matching the vec3<f32> that vs_main reads
        // at location 0.
        d.vertex = {module, "vs_main", {{12, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}}};
        d.fragment = gpu::FragmentState{module, "fs_main", {{gpu::TextureFormat::Rgba8Unorm, std::nullopt, gpu::ColorWrite::All}}};
        EXPECT_TRUE(device.create_render_pipeline(d).is_valid());
    });
    EXPECT_FALSE(error.has_value()) << (error ? error->message : std::string());
}

}  // namespace
