// SDL3-shaped Vulkan window calls over SDL2.
#include "platform/psx_sdl_vulkan.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <vector>

namespace {

// Passes Vulkan loading, extension listing, surface creation and drawable size through to SDL2 for
// an opaque window pointer that is cast back here.
SDL_Window* win(PsxSdlWindow* w) { return reinterpret_cast<SDL_Window*>(w); }

} // namespace

extern "C" {

int psx_sdl_vulkan_load_library(const char* path) { return SDL_Vulkan_LoadLibrary(path) == 0 ? 1 : 0; }

void* psx_sdl_vulkan_get_instance_proc_addr(void) { return SDL_Vulkan_GetVkGetInstanceProcAddr(); }

int psx_sdl_vulkan_get_instance_extensions(PsxSdlWindow* window, uint32_t* count, const char** names)
{
    if (!count) return 0;
    // With null names this is a count query, so the caller's incoming count is ignored.
    unsigned n = names ? *count : 0;
    if (!SDL_Vulkan_GetInstanceExtensions(win(window), &n, names)) {
        // SDL2 fails a short array outright; the caller's cap still holds
        if (!names) return 0;
        unsigned all = 0;
        if (!SDL_Vulkan_GetInstanceExtensions(win(window), &all, nullptr)) return 0;
        std::vector<const char*> every(all);
        if (!SDL_Vulkan_GetInstanceExtensions(win(window), &all, every.data())) return 0;
        // Example: with room for 1 name and 2 required, the full list is fetched, one pointer is
        // copied and count becomes 1, still returning 1.
        n = all < *count ? all : *count;
        for (unsigned i = 0; i < n; i++) names[i] = every[i];
    }
    *count = n;
    return 1;
}

int psx_sdl_vulkan_create_surface(PsxSdlWindow* window, void* instance, uint64_t* surface)
{
    VkSurfaceKHR s{};
    // On failure the caller's surface value is left untouched.
    if (!surface || !SDL_Vulkan_CreateSurface(win(window), static_cast<VkInstance>(instance), &s)) return 0;
    *surface = (uint64_t)s;
    return 1;
}

void psx_sdl_vulkan_get_drawable_size(PsxSdlWindow* window, int* w, int* h)
{
    int a = 0, b = 0;
    // Without a window the size reads 0 x 0.
    if (window) SDL_Vulkan_GetDrawableSize(win(window), &a, &b);
    if (w) *w = a;
    if (h) *h = b;
}

} // extern "C"
