#include "testing/gl_bptc.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>


namespace zvk_testing {
namespace {

// One headless context for the process: made on first use, kept current on
// the thread that made it. Tests call from one thread.
struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressed_tex_image = nullptr;
    std::string error;
};

Context make_context() {
    Context c;
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return c.error = "no eglGetPlatformDisplayEXT", c;
    c.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, &major, &minor)) {
        return c.error = "no surfaceless EGL display", c;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) return c.error = "no desktop OpenGL through EGL", c;
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(c.display, attributes, &config, 1, &count);
    c.context = eglCreateContext(c.display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (c.context == EGL_NO_CONTEXT) return c.error = "no OpenGL context", c;
    if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) {
        return c.error = "cannot make the OpenGL context current", c;
    }
    c.compressed_tex_image =
        reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(eglGetProcAddress("glCompressedTexImage2D"));
    if (!c.compressed_tex_image) return c.error = "no glCompressedTexImage2D", c;
    return c;
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, std::string> gl_decode_bptc(std::span<const std::uint8_t> blocks,
                                                                    std::uint32_t width, std::uint32_t height) {
    static const Context context = make_context();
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
