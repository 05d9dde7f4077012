// A window presents a cleared frame; a screenshot taken from the X server
// shows the clear colour. Needs an X display (the CTest entry runs it under
// a virtual one); without a display it is skipped.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "gpu/test_fixture.hpp"
#include "gpu/x11_window.hpp"

namespace gpu::testing {
namespace {

using Rgb = std::array<int, 3>;

// Opens a real SDL window on X11, clears it through a GPU surface and reads the result back with
// an X screenshot, so the path from clear colour to screen is checked end to end. The fixture owns
// the SDL window and keeps its X11 handles, from which the test makes the surface and the helper
// takes its screenshots. The test compares colours at the first size and after a new
// configuration, then draws until a bare resize shows in the texture width. Surface, adapter and
// device live in an inner block, so they are gone before the messages are checked and before
// TearDown destroys the window.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        // SDL picks its video driver inside SDL_Init, so the hint has to come first. Under another
        // driver x11_handles would return nothing.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("gpu test", 0, 0, 96, 64, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        auto handles = x11_handles(window_);
        ASSERT_TRUE(handles) << SDL_GetError();
        x11_ = *handles;
    }

    void TearDown() override {
        // Null when SetUp skipped or failed early, since googletest runs TearDown even then. The
        // window goes before SDL itself is shut down.
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Presents frames cleared to `colour` until the screenshot shows it.
    void present_and_check(Surface& surface, const Device& device, const Color& colour, Rgb expected) {
        std::optional<Rgb> seen;
        // A presented frame reaches the screen some time later, so a wrong colour is not yet a
        // failure. Each of the 20 rounds presents a fresh frame and sleeps 50 ms after a miss,
        // about one second of sleep in all.
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto frame = surface.get_current_texture();
            ASSERT_TRUE(frame) << frame.error().text();
            CommandEncoder encoder = device.create_command_encoder("frame");
            encoder.begin_render_pass({"frame", {{frame->texture.create_view(), LoadOp::Clear, StoreOp::Store, colour}}, {}})
                .end();
            device.queue().submit(encoder.finish());
            frame->present();
            ASSERT_TRUE(device.poll(PollType::Wait));
            int width = 0;
            int height = 0;
            // XGetImage raises an X error for a rectangle that leaves the window, so the size is
            // asked of SDL in each round and not taken from the surface's configuration.
            SDL_GetWindowSize(window_, &width, &height);
            seen = screenshot_centre(x11_, width, height);
            if (seen == expected) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Reached only when all rounds missed. An empty `seen` means that the last screenshot
        // failed, and stopping here keeps the next line from dereferencing it.
        ASSERT_TRUE(seen);
        ADD_FAILURE() << "screenshot shows " << (*seen)[0] << " " << (*seen)[1] << " " << (*seen)[2];
    }

    SDL_Window* window_ = nullptr;
    X11Handles x11_;
};

TEST_F(Window, PresentsAClearedFrameThatAScreenshotShows) {
    pin_vulkan_modules();
    // The callback holds a share of its own, so the list lives as long as the instance can report
    // to it.
    auto messages = std::make_shared<std::vector<std::string>>();
    InstanceDescriptor descriptor{Backend::Primary, InstanceFlag::Validation | InstanceFlag::Debug,
                                  [messages](const std::string& m) { messages->push_back(m); }};
    auto instance = Instance::create(descriptor);
    ASSERT_TRUE(instance) << instance.error().text();
    {
        auto surface = instance->create_surface(XlibWindow{x11_.display, x11_.window});
        ASSERT_TRUE(surface) << surface.error().text();
        RequestAdapterOptions options;
        // The surface has to exist before the adapter is asked for, as the choice of adapter
        // depends on it.
        options.compatible_surface = &*surface;
        auto adapter = instance->request_adapter(options);
        ASSERT_TRUE(adapter) << adapter.error().text();
        auto device = adapter->request_device();
        ASSERT_TRUE(device) << device.error().text();

        SurfaceCapabilities caps = surface->get_capabilities(*adapter);
        ASSERT_FALSE(caps.formats.empty());
        // Vulkan requires Fifo of every surface, so the configurations here can fall back on it.
        EXPECT_THAT(caps.present_modes, ::testing::Contains(PresentMode::Fifo));
        SurfaceConfiguration config{TextureUsage::RenderAttachment, caps.formats.front(), 96, 64, PresentMode::Fifo,
                                    CompositeAlphaMode::Auto};
        // The scope stays open over both configurations and all frames, so the one pop at the end
        // answers for all of them.
        device->push_error_scope(ErrorFilter::Validation);
        surface->configure(*device, config);
        // Pure channels encode the same in linear and sRGB formats.
        present_and_check(*surface, *device, {0.0, 1.0, 0.0, 1.0}, {0, 255, 0});

        // A new window size: the swapchain is rebuilt for it.
        SDL_SetWindowSize(window_, 128, 80);
        SDL_PumpEvents();
        config.width = 128;
        config.height = 80;
        config.present_mode = PresentMode::Mailbox;  // taken when offered, else Fifo
        surface->configure(*device, config);
        present_and_check(*surface, *device, {0.0, 0.0, 1.0, 1.0}, {0, 0, 255});
        // Resized again without a new configuration: the out-of-date
        // swapchain is rebuilt for the window's size on its own.
        SDL_SetWindowSize(window_, 112, 72);
        SDL_PumpEvents();
        // No texture is 0 wide, so at least one frame is drawn. Frames of the old width 128 may
        // still come; the loop ends at the first one 112 wide and gives up after 10.
        std::uint32_t width = 0;
        for (int frame = 0; frame < 10 && width != 112; ++frame) {
            auto next = surface->get_current_texture();
            ASSERT_TRUE(next) << next.error().text();
            width = next->texture.width();
            CommandEncoder encoder = device->create_command_encoder("resized");
            encoder.begin_render_pass({"resized", {{next->texture.create_view(), LoadOp::Clear, StoreOp::Store, {1, 0, 0, 1}}}, {}})
                .end();
            device->queue().submit(encoder.finish());
            // Frames of the old width are drawn and presented too, so none is still held when the
            // next one is acquired.
            next->present();
            ASSERT_TRUE(device->poll(PollType::Wait));
        }
        EXPECT_EQ(width, 112u);
        auto error = device->pop_error_scope();
        EXPECT_FALSE(error) << error->text();
    }
    EXPECT_THAT(*messages, ::testing::IsEmpty());
}

}  // namespace
}  // namespace gpu::testing
