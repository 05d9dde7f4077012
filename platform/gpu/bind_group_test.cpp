// Bind groups against their layouts and pipelines, and the error model:
// scopes catch, the uncaught handler prints and the program goes on.

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using ::testing::HasSubstr;

// One triangle that covers the whole target without a vertex buffer. Indices 0, 1 and 2 give p =
// (0,0), (2,0) and (0,2), hence the corners (-1,1), (3,1) and (-1,-3), whose long edge passes
// through the viewport corner (1,-1).
const char* triangle_vs = R"(#version 450
void main() {
    vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
})";

// Writes the uniform out unchanged, so the pixels show which buffer range was bound.
const char* uniform_fs = R"(#version 450
layout(set = 0, binding = 0) uniform Tint { vec4 colour; } tint;
layout(location = 0) out vec4 colour;
void main() { colour = tint.colour; })";

class BindGroupTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before it uses the device.
        if (HasFatalFailure()) return;
        uniform_layout = device.create_bind_group_layout(
            {"tint", {{0, ShaderStage::Fragment, BufferBindingLayout{BufferBindingType::Uniform}}}});
        PipelineLayout layout = device.create_pipeline_layout({"tint", {uniform_layout}});
        ShaderModule module = glsl_module(device, "tint", triangle_vs, uniform_fs);
        RenderPipelineDescriptor d;
        d.label = "tint";
        d.layout = layout;
        d.vertex = {module, "vs_main", {}};
        d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
        pipeline = device.create_render_pipeline(d);
        ASSERT_TRUE(pipeline.is_valid());
    }

    // Draws the tint pipeline with `group` into a 4 x 4 target and submits.
    Texture draw_with(const BindGroup& group) { return draw_with(group, {&pipeline}); }
    // The same, once through each of `pipelines` in turn.
    Texture draw_with(const BindGroup& group, std::initializer_list<const RenderPipeline*> pipelines) {
        Texture out = target(4, 4);
        CommandEncoder encoder = device.create_command_encoder("tinted");
        {
            // The inner block destroys the pass before the encoder is finished.
            RenderPass pass =
                encoder.begin_render_pass({"tinted", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            // The group is set once and before any pipeline, so at this point there is no pipeline
            // layout to check it against. It then stays bound across all the pipelines in the
            // list.
            pass.set_bind_group(0, group);
            for (const RenderPipeline* each : pipelines) {
                pass.set_pipeline(*each);
                pass.draw(3);
            }
        }
        queue.submit(encoder.finish());
        return out;
    }

    BindGroupLayout uniform_layout;
    RenderPipeline pipeline;
};

TEST_F(BindGroupTest, UniformSubRangeIsWhatTheShaderReads) {
    // Two colours 256 bytes apart; the group binds only the second.
    std::vector<float> values(128, 0.0f);
    // Red at float 0, and green with full alpha from float 64, which is byte 256. Had the offset
    // been ignored, the pixel would read 255, 0, 0, 0.
    values[0] = 1.0f;
    values[64 + 1] = 1.0f;
    values[64 + 3] = 1.0f;
    Buffer buffer = device.create_buffer_init(
        "tints", BufferUsage::Uniform,
        {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(float)});
    // The 16 bytes are one vec4, and 256 is a multiple of the offset alignment that the device
    // asks for.
    BindGroup group = device.create_bind_group({"second", uniform_layout, {{0, BufferBinding{buffer, 256, 16}}}});
    std::vector<std::uint8_t> bytes = read(draw_with(group));
    // 4 x 4 pixels of 4 bytes each.
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST_F(BindGroupTest, GroupOfAnotherLayoutIsCaughtAtFinishWithAMessage) {
    BindGroupLayout other = device.create_bind_group_layout(
        {"other", {{0, ShaderStage::Fragment, SamplerBindingLayout{}}}});
    // The group is valid in itself, as a sampler meets a sampler layout. It is made outside
    // `caught`, so the error caught below can only come from drawing with it.
    BindGroup group = device.create_bind_group({"wrong", other, {{0, device.create_sampler()}}});
    auto error = caught([&] { draw_with(group); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type, ErrorFilter::Validation);
    EXPECT_THAT(error->message, HasSubstr("\"wrong\""));
    EXPECT_THAT(error->message, HasSubstr("does not match"));
}

TEST_F(BindGroupTest, LayoutsWithEqualEntriesAreInterchangeable) {
    // Differs from the fixture's layout in its label alone, which same_layout ignores.
    BindGroupLayout twin = device.create_bind_group_layout(
        {"twin", {{0, ShaderStage::Fragment, BufferBindingLayout{BufferBindingType::Uniform}}}});
    // The buffer is never written, as this test looks only for errors and not at the pixels.
    Buffer buffer = device.create_buffer({"tint", 16, BufferUsage::Uniform | BufferUsage::CopyDst, false});
    auto error = caught([&] { draw_with(device.create_bind_group({"twin", twin, {{0, BufferBinding{buffer}}}})); });
    EXPECT_FALSE(error) << error->text();
}

TEST_F(BindGroupTest, EachDrawSeesTheGroupsSetBeforeIt) {
    // Columns of a 4 x 1 target, one draw each: red, blue, red again, then
    // red through a pipeline of a twin layout and with the group set anew.
    auto tint = [&](float r, float b) {
        // Red and blue come from the parameters, while green stays 0 and alpha 1, so each group
        // gives one plain colour.
        const float rgba[4] = {r, 0, b, 1};
        return device.create_bind_group(
            {"tint", uniform_layout,
             {{0, BufferBinding{device.create_buffer_init(
                      "tint", BufferUsage::Uniform, {reinterpret_cast<const std::uint8_t*>(rgba), sizeof(rgba)})}}}});
    };
    const BindGroup red = tint(1, 0), blue = tint(0, 1);
    BindGroupLayout twin = device.create_bind_group_layout(
        {"twin", {{0, ShaderStage::Fragment, BufferBindingLayout{BufferBindingType::Uniform}}}});
    RenderPipelineDescriptor d;
    d.label = "twin";
    d.layout = device.create_pipeline_layout({"twin", {twin}});
    ShaderModule module = glsl_module(device, "twin", triangle_vs, uniform_fs);
    d.vertex = {module, "vs_main", {}};
    d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
    RenderPipeline twin_pipeline = device.create_render_pipeline(d);

    Texture out = target(4, 1);
    CommandEncoder encoder = device.create_command_encoder("columns");
    {
        RenderPass pass = encoder.begin_render_pass({"columns", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
        // The triangle covers the whole target, so the scissor keeps each draw to a single pixel
        // and leaves the earlier columns as they were.
        auto column = [&](std::uint32_t x) {
            pass.set_scissor_rect(x, 0, 1, 1);
            pass.draw(3);
        };
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, red);
        column(0);
        // Here the group changes before the same pipeline is set again. Column 1 comes out blue
        // only if the new group survives that repeated call.
        pass.set_bind_group(0, blue);
        pass.set_pipeline(pipeline);
        column(1);
        // Red was bound before blue, so skipping this call as already done would leave the column
        // blue.
        pass.set_bind_group(0, red);
        column(2);
        // The red group was made from the fixture's layout, not from the twin, and has to work
        // here because the entries are equal.
        pass.set_pipeline(twin_pipeline);
        pass.set_bind_group(0, red);
        column(3);
    }
    queue.submit(encoder.finish());
    const std::vector<std::uint8_t> red_bytes{255, 0, 0, 255}, blue_bytes{0, 0, 255, 255};
    std::vector<std::uint8_t> want;
    // Four pixels of 4 bytes in column order, 16 bytes in all.
    for (const auto* c : {&red_bytes, &blue_bytes, &red_bytes, &red_bytes}) want.insert(want.end(), c->begin(), c->end());
    EXPECT_EQ(read(out), want);
}

// A group is checked once while it stays bound, and again against each
// new pipeline layout.
TEST_F(BindGroupTest, AGroupKeptAcrossPipelinesIsCheckedAgainstEachLayout) {
    const float rgba[4] = {1, 0, 0, 1};
    const BindGroup red = device.create_bind_group(
        {"red", uniform_layout,
         {{0, BufferBinding{device.create_buffer_init(
                  "red", BufferUsage::Uniform, {reinterpret_cast<const std::uint8_t*>(rgba), sizeof(rgba)})}}}});
    // This shader uses no binding at all, so a mismatch can come only from comparing the layouts
    // and not from what the shader reads.
    const char* plain_fs = R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); })";
    BindGroupLayout samplers = device.create_bind_group_layout(
        {"samplers", {{0, ShaderStage::Fragment, SamplerBindingLayout{}}}});
    RenderPipelineDescriptor d;
    d.label = "plain";
    d.layout = device.create_pipeline_layout({"plain", {samplers}});
    ShaderModule module = glsl_module(device, "plain", triangle_vs, plain_fs);
    d.vertex = {module, "vs_main", {}};
    d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
    RenderPipeline plain = device.create_render_pipeline(d);
    // Makes sure that the error expected below is not due to a pipeline that failed to build.
    ASSERT_TRUE(plain.is_valid());

    // The first two draws use the layout the group was made for. The third expects a sampler at
    // binding 0 while the group, set only once, holds a buffer, so a check made only when the
    // group is set or first used would miss it.
    auto error = caught([&] { draw_with(red, {&pipeline, &pipeline, &plain}); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, HasSubstr("\"red\""));
    EXPECT_THAT(error->message, HasSubstr("does not match"));
}

// Runs a table of groups with one wrong entry each. All of them must give a validation message
// that names the broken rule, and a group that is not valid.
TEST_F(BindGroupTest, EntriesThatBreakTheLayoutAreRefused) {
    Buffer vertex_only = device.create_buffer({"vertices", 256, BufferUsage::Vertex, false});
    Buffer uniform = device.create_buffer({"uniform", 512, BufferUsage::Uniform, false});
    struct Case {
        const char* what;
        BindGroupEntry entry;
        const char* message;
    };
    // Each entry passes the checks that come before the one it is meant to trip. The range case,
    // for example, has the right usage and an aligned offset, but asks for 512 bytes where 512 -
    // 256 = 256 are left. Binding 3 is the only entry, so the count still matches and the lookup
    // is reached.
    const Case cases[] = {
        {"usage", {0, BufferBinding{vertex_only}}, "UNIFORM"},
        {"offset alignment", {0, BufferBinding{uniform, 16, 16}}, "multiple of 256"},
        {"range", {0, BufferBinding{uniform, 256, 512}}, "does not fit"},
        {"kind", {0, device.create_sampler()}, "expects a buffer"},
        {"binding", {3, BufferBinding{uniform}}, "not in the layout"},
    };
    for (const Case& c : cases) {
        // Names the case in failure output, as the assertions are shared by all rows.
        SCOPED_TRACE(c.what);
        BindGroup group;
        auto error = caught([&] { group = device.create_bind_group({"bad", uniform_layout, {c.entry}}); });
        ASSERT_TRUE(error);
        EXPECT_THAT(error->message, HasSubstr(c.message));
        EXPECT_FALSE(group.is_valid());
    }
}

// The renderer's bones (read-only storage seen by the vertex stage) and
// shadow map (a depth array sampled with a comparison sampler).
TEST_F(BindGroupTest, StorageAndDepthBindingsFollowWebGpuRules) {
    auto bones = caught([&] {
        device.create_bind_group_layout(
            {"bones", {{0, ShaderStage::Vertex, BufferBindingLayout{BufferBindingType::ReadOnlyStorage}}}});
    });
    EXPECT_FALSE(bones) << bones->text();
    // Only the buffer type differs from the layout above, so the refusal is due to the writable
    // storage and not to the stage or binding.
    auto writable = caught([&] {
        device.create_bind_group_layout({"bad", {{0, ShaderStage::Vertex, BufferBindingLayout{BufferBindingType::Storage}}}});
    });
    ASSERT_TRUE(writable);
    EXPECT_THAT(writable->message, HasSubstr("vertex stage"));

    // With three layers the default view has to come out as a 2D array, since the layouts below
    // ask for D2Array and the dimension is checked before the sample type.
    Texture shadow = device.create_texture({"shadow maps", {16, 16, 3}, 1, 1, TextureDimension::D2,
                                            TextureFormat::Depth32Float,
                                            TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
    SamplerDescriptor compare;
    // Setting a compare function is what makes this a comparison sampler, the only kind that the
    // slot at binding 1 accepts.
    compare.compare = CompareFunction::LessEqual;
    Sampler comparison = device.create_sampler(compare);
    // The two layouts differ only in the sample type, so the differing outcomes below depend on
    // that alone.
    auto layout_for = [&](TextureSampleType type) {
        return device.create_bind_group_layout(
            {"shadows", {{0, ShaderStage::Fragment, TextureBindingLayout{type, TextureViewDimension::D2Array}},
                         {1, ShaderStage::Fragment, SamplerBindingLayout{SamplerBindingType::Comparison}}}});
    };
    auto fits = caught([&] {
        device.create_bind_group({"shadows", layout_for(TextureSampleType::Depth), {{0, shadow.create_view()}, {1, comparison}}});
    });
    EXPECT_FALSE(fits) << fits->text();
    // The same depth view and sampler as before. Float is refused because the format is a depth
    // format, whatever its filtering support.
    auto as_float = caught([&] {
        device.create_bind_group({"shadows", layout_for(TextureSampleType::Float), {{0, shadow.create_view()}, {1, comparison}}});
    });
    ASSERT_TRUE(as_float);
    EXPECT_THAT(as_float->message, HasSubstr("not a filterable float format"));
}

// Scopes form a stack and pop from the innermost. The error is a validation error, so the inner
// Internal scope lets it pass and the outer one keeps it.
TEST_F(BindGroupTest, ScopesNestAndFilterByKind) {
    device.push_error_scope(ErrorFilter::Validation);
    device.push_error_scope(ErrorFilter::Internal);
    // A usage of 0 is the simplest way to provoke a validation error, and other tests here use it
    // too.
    device.create_buffer({"bad", 4, 0, false});
    auto internal = device.pop_error_scope();
    auto validation = device.pop_error_scope();
    EXPECT_FALSE(internal);
    ASSERT_TRUE(validation);
    EXPECT_THAT(validation->message, HasSubstr("usage is empty"));
    // Both scopes are gone by now, and popping with none open gives back an error instead of an
    // empty result.
    auto none = device.pop_error_scope();
    ASSERT_TRUE(none);
    EXPECT_THAT(none->message, HasSubstr("no error scope"));
}

TEST_F(BindGroupTest, UncaughtErrorGoesToTheHandlerAndWorkGoesOn) {
    // The handler owns a share of the list, since the device keeps it beyond the end of this test
    // body, where a captured local would be gone.
    auto seen_by_handler = std::make_shared<std::vector<std::string>>();
    device.on_uncaught_error([seen_by_handler](const Error& error) { seen_by_handler->push_back(error.text()); });
    const auto& seen = *seen_by_handler;
    // No scope is open, so the error goes to the handler.
    device.create_buffer({"bad", 4, 0, false});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_THAT(seen[0], HasSubstr("validation error: create_buffer \"bad\""));

    // Valid work after the error: a green uniform is uploaded, drawn and read back. The green byte
    // of the first pixel must be 255, and the handler's count must still be 1.
    Buffer buffer = device.create_buffer({"tint", 16, BufferUsage::Uniform | BufferUsage::CopyDst, false});
    const float green[4] = {0, 1, 0, 1};
    queue.write_buffer(buffer, 0, {reinterpret_cast<const std::uint8_t*>(green), sizeof green});
    std::vector<std::uint8_t> bytes =
        read(draw_with(device.create_bind_group({"ok", uniform_layout, {{0, BufferBinding{buffer}}}})));
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(seen.size(), 1u);
}

// Installs no handler of its own and opens no scope, so the device's default has to print the
// error. The capture starts before the faulty call and ends right after it.
TEST_F(BindGroupTest, DefaultHandlerPrintsTheError) {
    ::testing::internal::CaptureStderr();
    device.create_buffer({"printed", 4, 0, false});
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("uncaught GPU validation error: create_buffer \"printed\": the usage is empty"));
}

}  // namespace
}  // namespace gpu::testing
