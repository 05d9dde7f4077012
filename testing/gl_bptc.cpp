#include "testing/gl_bptc.hpp"

#include <dlfcn.h>
#include <link.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <string_view>

namespace zvk_testing {
namespace {

// Keeps the loaded OpenGL driver mapped when the display is terminated:
// what it holds for the process until exit then stays reachable, instead
// of turning into leaks of a module that is gone.
void keep_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (std::string_view(info->dlpi_name).ends_with("_dri.so")) {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// One headless context for the process: made on first use, kept current on
// the thread that made it, and torn down at exit before the leak check
// (which runs after the static destructors): the driver's threads end with
// it, and a leak check beside running driver threads can crash the check
// after every test passed. Tests call from one thread.
struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressed_tex_image = nullptr;
    std::string error;

    Context() { error = open(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        eglReleaseThread();
    }

private:
    // An error text, or none when the context is current.
    std::string open() {
        auto get_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_display) return "no eglGetPlatformDisplayEXT";
        display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY) return "no surfaceless EGL display";
        if (!eglInitialize(display, &major, &minor)) {
            display = EGL_NO_DISPLAY;
            return "no surfaceless EGL display";
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return "no desktop OpenGL through EGL";
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        eglChooseConfig(display, attributes, &config, 1, &count);
        context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT) return "no OpenGL context";
        if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            return "cannot make the OpenGL context current";
        }
        keep_driver_loaded();
        compressed_tex_image =
            reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(eglGetProcAddress("glCompressedTexImage2D"));
        if (!compressed_tex_image) return "no glCompressedTexImage2D";
        return {};
    }
};

}  // namespace

tl::expected<std::vector<std::uint8_t>, std::string> gl_decode_bptc(std::span<const std::uint8_t> blocks,
                                                                    std::uint32_t width, std::uint32_t height) {
    static const Context context;
    if (!context.error.empty()) return tl::unexpected(context.error);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    context.compressed_tex_image(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, static_cast<GLsizei>(width),
                                 static_cast<GLsizei>(height), 0, static_cast<GLsizei>(blocks.size()), blocks.data());
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLenum error = glGetError();
    glDeleteTextures(1, &texture);
    if (error != GL_NO_ERROR) return tl::unexpected("OpenGL error " + std::to_string(error));
    return rgba;
}

}  // namespace zvk_testing
