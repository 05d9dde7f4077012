// The GUI renderer's CPU side for one frame of draw data: about 70,000
// vertices in 300 commands, each with its own clip rectangle (buffer
// writes, scissors and the recording of the pass). Goal: under 1 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <imgui.h>

#include "gpu/test_support.hpp"
#include "gui/renderer.hpp"

namespace {

// Builds one ImGui frame by hand and times how long the renderer takes to record it, over and over
// from the same draw data. The font texture must be uploaded and its id set before the frame
// begins. Submitting and waiting are kept out of the measured time.
void BM_GuiFrameOfDrawData(benchmark::State& state) {
    auto gpu = gpu::testing::open_headless(false);
    if (!gpu) {
        std::fprintf(stderr, "no GPU: %s\n", gpu.error().c_str());
        std::exit(1);
    }
    gui::Renderer renderer(gpu->device, gpu->queue, gpu::TextureFormat::Rgba8Unorm);
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // A null name stops ImGui from reading or writing its settings file.
    io.IniFilename = nullptr;
    // 300 x 59 rectangles of 4 vertices make 70,800, more than 16-bit indices can reach, so ImGui
    // needs leave to use vertex offsets.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1280, 720);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    const auto font = renderer.load_texture("fonts", std::uint32_t(w), std::uint32_t(h),
                                            {pixels, std::size_t(w) * std::size_t(h) * 4}, {});
    io.Fonts->SetTexID(gui::imgui_texture(*font));

    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (int c = 0; c < 300; ++c) {
        const float x = float(c % 20) * 64, y = float(c / 20) * 48;
        // Cells of 64 x 48 fill the screen in 20 columns and 15 rows. A different clip rectangle
        // for each cell keeps ImGui from merging the commands.
        list->PushClipRect(ImVec2(x, y), ImVec2(x + 60, y + 44));
        for (int r = 0; r < 59; ++r) {
            const float rx = x + float(r % 10) * 6, ry = y + float(r / 10) * 7;
            list->AddRectFilled(ImVec2(rx, ry), ImVec2(rx + 5, ry + 6), IM_COL32(r * 4, c % 256, 128, 255));
        }
        list->PopClipRect();
    }
    ImGui::Render();
    // The data belongs to the ImGui context, so the context is destroyed only after the last read
    // of it.
    const ImDrawData& data = *ImGui::GetDrawData();

    const gpu::Texture target = gpu->device.create_texture({"target", {1280, 720, 1}, 1, 1, gpu::TextureDimension::D2,
                                                            gpu::TextureFormat::Rgba8Unorm,
                                                            gpu::TextureUsage::RenderAttachment});
    const gpu::TextureView view = target.create_view();
    for (auto _ : state) {
        gpu::CommandEncoder encoder = gpu->device.create_command_encoder("gui frame");
        renderer.render(encoder, view, 1280, 720, data, {0, 0, 0, 1});
        gpu::CommandBuffer commands = encoder.finish();
        // The wait lets the GPU finish with this frame before the next one is recorded, without
        // counting towards the CPU time.
        state.PauseTiming();
        gpu->queue.submit(commands);
        (void)gpu->device.poll(gpu::PollType::Wait);
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(data.TotalVtxCount);
    state.SetLabel("goal: under 1 ms of CPU for about 70,000 vertices in 300 commands");
    ImGui::DestroyContext(context);
}

BENCHMARK(BM_GuiFrameOfDrawData)->Unit(benchmark::kMicrosecond);

}  // namespace
