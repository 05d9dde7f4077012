// The disk cache of compiled shaders and pipelines: a second device draws
// from the kept SPIR-V without compiling, and a kept file that is broken,
// stale or not SPIR-V is compiled again and replaced.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gpu/shader_cache.hpp"
#include "gpu/test_fixture.hpp"
#include "wgsl/wgsl.hpp"

namespace gpu::testing {
namespace {

namespace fs = std::filesystem;

// The colour is pasted into the source, so two colours give two texts and thus two cache keys,
// though fs_main keeps its name. The vertex indices 0, 1 and 2 give p = (0,0), (2,0) and (0,2),
// which become the positions (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole target
// without a vertex buffer.
std::string full_screen(const char* colour) {
    return std::string(R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4<f32> { return )") +
           colour + "; }\n";
}
const std::string kRed = full_screen("vec4<f32>(1.0, 0.0, 0.0, 1.0)");
const std::string kGreen = full_screen("vec4<f32>(0.0, 1.0, 0.0, 1.0)");

// A file that cannot be opened reads as an empty vector, so a missing file shows up as a failed
// comparison and not as an exception.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test an empty folder of its own and lets it open and close devices in mid-test,
// because the files are read and written as devices come and go.
class ShaderCacheTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // The process id and the test's name keep runs that go on at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("zvk-shader-cache-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise hand this test kept
        // files.
        fs::remove_all(folder_);
    }
    void TearDown() override {
        GpuTest::TearDown();
        fs::remove_all(folder_);
    }

    // The fixture's device replaced by one that keeps its shaders in the
    // folder; the one before it is gone, so its pipeline cache is saved.
    void open_cached(bool cached = true) {
        // Both handles are dropped before the request. Assigning the new device straight over the
        // old one would open it while the old one still lived, before that one had saved its
        // pipelines.
        device = Device();
        queue = Queue();
        auto opened = adapter().request_device(
            {"cached", {}, Limits::baseline(), cached ? std::optional<fs::path>(folder_) : std::nullopt});
        ASSERT_TRUE(opened) << opened.error().text();
        device = *opened;
        queue = device.queue();
    }
    // Ends the device without opening another, so that a test can look at the files it leaves or
    // change them before the next one starts.
    void close() {
        device = Device();
        queue = Queue();
    }

    // The red of the one pixel that `text` draws.
    std::uint8_t red_of(const std::string& text) {
        ShaderModule module = device.create_shader_module({"full screen", {}, text});
        RenderPipelineDescriptor d;
        d.label = "full screen";
        d.layout = device.create_pipeline_layout({"empty", {}});
        d.vertex = {module, "vs_main", {}};
        d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
        // Making the pipeline is what asks for the two entry points, so the kept files are read,
        // or the text is compiled, here and not when the module is made.
        RenderPipeline pipeline = device.create_render_pipeline(d);
        EXPECT_TRUE(pipeline.is_valid());
        Texture out = target(1, 1);
        CommandEncoder encoder = device.create_command_encoder("full screen");
        {
            RenderPass pass = encoder.begin_render_pass({"full screen", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(pipeline);
            pass.draw(3);
        }
        queue.submit(encoder.finish());
        const std::vector<std::uint8_t> bytes = read(out);
        // An empty read gives 0 instead of indexing past the end.
        return bytes.empty() ? 0 : bytes[0];
    }

    // The text, name and stage must be the ones ShaderModuleState::entry passes to spirv_key, or
    // the tests would look for a file that the device never writes.
    static std::string fragment_key(const std::string& text) {
        return detail::spirv_key(text, "fs_main", ShaderStage::Fragment);
    }
    fs::path fragment_file(const std::string& text) const { return folder_ / detail::spirv_file_name(fragment_key(text)); }

    fs::path folder_;
};

TEST_F(ShaderCacheTest, ASecondDeviceDrawsFromTheKeptSpirv) {
    open_cached();
    EXPECT_EQ(red_of(kGreen), 0);
    // The pipeline file is saved only when the device's cache is destroyed, so the device must go
    // before the folder is checked.
    close();
    ASSERT_TRUE(fs::is_regular_file(fragment_file(kGreen)));
    EXPECT_TRUE(fs::is_regular_file(folder_ / detail::kPipelineFile));
    auto green = detail::read_spirv_file(file_bytes(fragment_file(kGreen)), fragment_key(kGreen));
    ASSERT_TRUE(green);

    // Green's SPIR-V kept under red's key: a device that draws green for
    // the red text took the file and compiled nothing.
    fs::create_directories(folder_);
    // The two programs differ only in the colour they return, so green's words fit red's pipeline.
    // The pixel then tells which was used: red 0 for the kept file, 255 for a fresh compile.
    put_file(fragment_file(kRed), detail::spirv_file_bytes(fragment_key(kRed), *green));
    open_cached();
    EXPECT_EQ(red_of(kRed), 0);
    // Without the folder the text is compiled as it stands.
    open_cached(false);
    EXPECT_EQ(red_of(kRed), 255);
}

// Each case overwrites the good file, draws with a new device and then checks two things: the
// pixel is right, and the file again holds the words of the first compile.
TEST_F(ShaderCacheTest, ABadOrStaleFileIsCompiledAgainAndReplaced) {
    open_cached();
    EXPECT_EQ(red_of(kRed), 255);
    close();
    const fs::path file = fragment_file(kRed);
    const std::vector<std::uint8_t> good = file_bytes(file);
    auto words = detail::read_spirv_file(good, fragment_key(kRed));
    ASSERT_TRUE(words);
    std::vector<std::uint8_t> flipped = good;
    // One bit changes and the length stays, so the damage shows only in the content.
    flipped[flipped.size() / 2] ^= 0x40;
    // Replaces the key's first line and keeps everything from the first newline on. The file lies
    // under the current name, so it is the key inside it that must give it away.
    const std::string stale = "wgsl 0" + fragment_key(kRed).substr(fragment_key(kRed).find('\n'));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // This file is whole and has the right key, so only the later checks can refuse the words. The
    // magic number and the length pass, but the first instruction, the word 5, has 0 in its upper
    // half as its length, and reflect_spirv fails on that.
    const std::uint32_t nonsense[] = {0x07230203, 1, 2, 3, 4, 5};
    for (const Case& c : {Case{"empty", {}}, Case{"not a kept file", {'S', 'P', 'V', '\n'}},
                          Case{"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
                          Case{"a flipped bit", flipped},
                          Case{"another translator's", detail::spirv_file_bytes(stale, *words)},
                          Case{"kept words that are no program", detail::spirv_file_bytes(fragment_key(kRed), nonsense)}}) {
        SCOPED_TRACE(c.name);
        put_file(file, c.bytes);
        open_cached();
        EXPECT_EQ(red_of(kRed), 255);
        close();
        // The comparison relies on the translator giving the same words for the same text each
        // time.
        EXPECT_EQ(detail::read_spirv_file(file_bytes(file), fragment_key(kRed)), words);
    }
}

TEST_F(ShaderCacheTest, ABadPipelineFileIsIgnoredAndWrittenAnew) {
    // SetUp removed the folder and no device has made it yet, and an ofstream does not create
    // folders.
    fs::create_directories(folder_);
    const std::vector<std::uint8_t> junk(300, 0xAB);
    put_file(folder_ / detail::kPipelineFile, junk);
    open_cached();
    EXPECT_EQ(red_of(kRed), 255);
    close();
    const std::vector<std::uint8_t> saved = file_bytes(folder_ / detail::kPipelineFile);
    // Stops the test before memcmp could read past a shorter file.
    ASSERT_GE(saved.size(), 8u);
    // Seven letters and the byte 1 make the eight bytes compared. The junk began with 0xAB, so a
    // match shows that the file was written anew.
    EXPECT_EQ(std::memcmp(saved.data(), "ZVKPIPE\x01", 8), 0);
}

// Needs no GPU: the device properties and the driver's data are built by hand.
TEST(PipelineFile, TakesOnlyWholeDataOfTheSameDevice) {
    VkPhysicalDeviceProperties device{};
    device.vendorID = 0x1234;
    device.deviceID = 0x42;
    for (std::uint8_t i = 0; i < VK_UUID_SIZE; ++i) device.pipelineCacheUUID[i] = i;
    auto header = [&](const VkPhysicalDeviceProperties& p) {
        // Vulkan's version one header takes 32 bytes: four 32-bit fields in bytes 0 to 15 and the
        // UUID in bytes 16 to 31. The 5 bytes after it, all 7, stand for the driver's own data.
        std::vector<std::uint8_t> data(32 + 5, 7);
        const std::uint32_t fields[] = {32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, p.vendorID, p.deviceID};
        std::memcpy(data.data(), fields, sizeof fields);
        std::memcpy(data.data() + 16, p.pipelineCacheUUID, VK_UUID_SIZE);
        return data;
    };
    const std::vector<std::uint8_t> data = header(device);
    const std::vector<std::uint8_t> file = detail::pipeline_file_bytes(data);
    EXPECT_EQ(detail::read_pipeline_file(file, device), data);

    VkPhysicalDeviceProperties rebuilt = device;
    rebuilt.pipelineCacheUUID[3] ^= 1;
    VkPhysicalDeviceProperties other = device;
    other.deviceID = 0x43;
    std::vector<std::uint8_t> flipped = file;
    flipped[20] ^= 1;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The files made from rebuilt, other and the 16 zero bytes are whole, so they must be refused
    // for what their data says; 16 bytes are too few for the 32-byte header.
    for (const Case& c : {Case{"another driver build", detail::pipeline_file_bytes(header(rebuilt))},
                          Case{"another device", detail::pipeline_file_bytes(header(other))},
                          Case{"a flipped bit", flipped},
                          Case{"cut short", std::vector<std::uint8_t>(file.begin(), file.end() - 9)},
                          Case{"no header", detail::pipeline_file_bytes(std::vector<std::uint8_t>(16, 0))},
                          Case{"a kept shader", detail::spirv_file_bytes("key", std::vector<std::uint32_t>{1, 2})}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(detail::read_pipeline_file(c.bytes, device));
    }
}

}  // namespace
}  // namespace gpu::testing
