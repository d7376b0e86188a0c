#include "shell/graphics_gtk.h"

#include <dirent.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/gdk.h>
#include <sys/stat.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cctype>
#include <string_view>

namespace {

bool isRenderNode(std::string_view name) {
    constexpr std::string_view prefix = "renderD";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    for (char c : name.substr(prefix.size()))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The EGL display of GDK's display, on its own platform (X11 or Wayland).
// The engine gets the same one for the same native display, so it is never
// terminated here: that would end it for the engine too.
EGLDisplay displayOf(GdkDisplay* display) {
    if (!display || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) return EGL_NO_DISPLAY;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display),
                                        nullptr);
#endif
    return EGL_NO_DISPLAY;
}

// A context current without a surface where EGL allows it, else on a pixel
// buffer of one pixel; the surface made, if any, in `surface`.
bool makeCurrent(EGLDisplay egl, EGLContext& context, EGLSurface& surface) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(egl, wanted, &config, 1, &found) || found < 1) return false;
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) return false;
    if (epoxy_has_egl_extension(egl, "EGL_KHR_surfaceless_context") &&
        eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return true;
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(egl, config, size);
    return surface != EGL_NO_SURFACE && eglMakeCurrent(egl, surface, surface, context);
}

}  // namespace

bool renderNodePresent(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        struct stat info{};
        const std::string path = std::string(folder) + "/" + entry->d_name;
        // stat follows a link to the device without opening it; a node whose device is gone fails.
        if (isRenderNode(entry->d_name) && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string graphicsRenderer() { return renderNodePresent("/dev/dri") ? displayRenderer() : std::string(); }

std::string displayRenderer() {
    const EGLDisplay egl = displayOf(gdk_display_get_default());
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) return {};
    // Whatever was current on this thread is current again after.
    const EGLDisplay previousDisplay = eglGetCurrentDisplay();
    const EGLContext previousContext = eglGetCurrentContext();
    const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW), previousRead = eglGetCurrentSurface(EGL_READ);
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string renderer;
    if (makeCurrent(egl, context, surface))
        if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(egl, context);
    if (previousDisplay != EGL_NO_DISPLAY)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    return renderer;
}
