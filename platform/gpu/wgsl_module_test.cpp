// Shader modules from WGSL text: entry points compiled as pipelines ask for
// them, and a broken text as compilation messages plus a validation error.

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using ::testing::HasSubstr;

// The triangle covers the top half only, which shows the clip space is y up.
const char* two_colours = R"(@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, 0.0), vec2<f32>(3.0, 0.0), vec2<f32>(-1.0, 4.0));
    return vec4<f32>(corners[i], 0.0, 1.0);
}

@fragment
fn fs_blue() -> @location(0) vec4<f32> {
    return vec4<f32>(0.25, 0.5, 0.75, 1.0);
}

@fragment
fn fs_red() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 0.0, 0.0, 1.0);
}
)";

class WgslModuleTest : public GpuTest {
protected:
    // Both stages come from the same module, and the vertex entry is fixed to vs_main, so a test
    // chooses just the fragment entry. The layout has no bind groups and the vertex stage no
    // buffers, since the shader builds its corners from the vertex index.
    RenderPipelineDescriptor pipeline(const ShaderModule& module, const std::string& fragment) {
        RenderPipelineDescriptor d;
        d.label = fragment;
        d.layout = device.create_pipeline_layout({"empty", {}});
        d.vertex = {module, "vs_main", {}};
        d.fragment = FragmentState{module, fragment, {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
        return d;
    }
};

TEST_F(WgslModuleTest, EntryPointsDrawTheirColours) {
    ShaderModule module = device.create_shader_module({"two colours", {}, two_colours});
    ASSERT_TRUE(module.is_valid());
    EXPECT_THAT(module.compilation_info().messages, ::testing::IsEmpty());
    struct Case {
        const char* entry;
        std::array<std::uint8_t, 4> top;
    };
    // Stored bytes are the shader's values times 255, rounded: 0.25 gives 63.75, so 64; 0.5 gives
    // 127.5, expected as 128; 0.75 gives 191.25, so 191. Drawing with two entries of one module
    // shows that the requested name picks the code.
    for (Case c : {Case{"fs_blue", {64, 128, 191, 255}}, Case{"fs_red", {255, 0, 0, 255}}}) {
        SCOPED_TRACE(c.entry);
        RenderPipeline drawing = device.create_render_pipeline(pipeline(module, c.entry));
        ASSERT_TRUE(drawing.is_valid());
        Texture out = target(8, 8);
        CommandEncoder encoder = device.create_command_encoder("wgsl");
        {
            // The inner block ends the pass object's life before the encoder is finished.
            RenderPass pass = encoder.begin_render_pass({"wgsl", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(drawing);
            pass.draw(3);
        }
        queue.submit(encoder.finish());
        std::vector<std::uint8_t> bytes = read(out);
        // 8 x 8 texels of 4 bytes make 256, so the rows must arrive without copy padding; the
        // offsets below depend on that.
        ASSERT_EQ(bytes.size(), 256u);
        EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), c.top);
        // Row 7 starts at byte 224, the bottom-left texel. The triangle stops at y = 0, so this
        // texel keeps the clear value, while byte 0 lies in the covered half. A flipped y axis
        // would swap the two results.
        const std::size_t bottom = 7 * 8 * 4;
        EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[bottom], bytes[bottom + 1], bytes[bottom + 2], bytes[bottom + 3]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    }

    // The module itself is valid, so a wrong entry name comes to light when a pipeline asks for
    // it.
    auto missing = caught([&] { EXPECT_FALSE(device.create_render_pipeline(pipeline(module, "fs_green")).is_valid()); });
    ASSERT_TRUE(missing);
    EXPECT_THAT(missing->message, HasSubstr("no fragment entry point \"fs_green\""));
}

TEST_F(WgslModuleTest, ABrokenModuleGivesItsPlaceInUtf16AndAnInvalidObject) {
    // The comment holds a two-unit and a one-unit character ahead of the
    // fault, so byte counts and UTF-16 counts differ.
    const std::string first = "@fragment";
    const std::string second = "fn fs_main() -> @location(0) vec4<f32> {";
    // A hex escape takes in every hex digit that follows it. Here a backslash or a space ends each
    // one; a letter from a to f placed directly after would change the character.
    const std::string third = "    return /* \xc3\xbc\xf0\x9f\x98\x80 */ vec4<f32>(nope, 0.0, 0.0, 1.0);";
    const std::string code = first + "\n" + second + "\n" + third + "\n}\n";

    // Declared outside the lambda because the broken module is still needed afterwards, for its
    // messages and for the pipeline attempt.
    ShaderModule module;
    auto made = caught([&] { module = device.create_shader_module({"broken", {}, code}); });
    EXPECT_FALSE(module.is_valid());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type, ErrorFilter::Validation);
    EXPECT_THAT(made->message, HasSubstr("\"broken\""));
    EXPECT_THAT(made->message, HasSubstr("unknown name `nope`"));

    const std::vector<CompilationMessage> messages = module.compilation_info().messages;
    ASSERT_EQ(messages.size(), 1u);
    const CompilationMessage& m = messages[0];
    EXPECT_EQ(m.type, CompilationMessageType::Error);
    EXPECT_THAT(m.message, HasSubstr("unknown name `nope`"));
    // "    return " 11, "/* ü😀 */ " 10 units, "vec4<f32>(" 10.
    EXPECT_EQ(m.line_num, 3u);
    // Columns count from 1, so the 31 units ahead of the name give 32. Counted in bytes there
    // would be 34 ahead, as the two characters take 6 bytes but 3 units.
    EXPECT_EQ(m.line_pos, 32u);
    // Offsets count from 0 over the whole text: 9 + 1 + 40 + 1 + 31 = 82. The first two lines are
    // plain ASCII, so their byte sizes equal their UTF-16 lengths.
    EXPECT_EQ(m.offset, first.size() + 1 + second.size() + 1 + 31);
    EXPECT_EQ(m.length, 4u);

    // The broken text has no vs_main either, yet the expected message is about the module, so its
    // validity has to be reported ahead of any missing entry.
    auto used = caught([&] { EXPECT_FALSE(device.create_render_pipeline(pipeline(module, "fs_main")).is_valid()); });
    ASSERT_TRUE(used);
    EXPECT_THAT(used->message, HasSubstr("module is invalid"));

    // The WGSL text compiles on its own, as the other test shows, so the refusal comes from giving
    // a SPIR-V entry beside it.
    auto both = caught([&] {
        ShaderModuleDescriptor d{"both", {{"main", ShaderStage::Compute, {}}}, two_colours};
        EXPECT_FALSE(device.create_shader_module(d).is_valid());
    });
    ASSERT_TRUE(both);
    EXPECT_THAT(both->message, HasSubstr("either WGSL code or SPIR-V"));
}

}  // namespace
}  // namespace gpu::testing
