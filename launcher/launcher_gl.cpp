// GL 1.1 names only: every context the launcher can get has them, so one
// lookup serves the process.
#include "launcher/launcher_gl.h"

#include "platform/psx_sdl_display.h"

namespace {

struct State {
    bool loaded = false;
    LauncherGl gl{};
};
State s;

template <typename T>
bool get(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(psx_sdl_gl_get_proc_address(name));
    return slot != nullptr;
}

} // namespace

const LauncherGl* launcher_gl(void)
{
    if (s.loaded) return &s.gl;
    LauncherGl g{};
    const bool ok = get(g.GetIntegerv, "glGetIntegerv") && get(g.GenTextures, "glGenTextures") &&
                    get(g.DeleteTextures, "glDeleteTextures") && get(g.BindTexture, "glBindTexture") &&
                    get(g.TexParameteri, "glTexParameteri") && get(g.TexImage2D, "glTexImage2D") &&
                    get(g.PixelStorei, "glPixelStorei") && get(g.GetTexImage, "glGetTexImage");
    if (!ok) return nullptr;
    s.gl = g;
    s.loaded = true;
    return &s.gl;
}
