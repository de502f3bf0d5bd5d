// Vulkan through the window layer, in the shape of SDL3's SDL_Vulkan_*
// calls, built on SDL2: loading the loader, the instance-level lookup, the
// instance extensions the window system needs, the window surface and the
// drawable size. Handles cross as plain words so that callers above need no
// SDL header. Functions return 1 on success and 0 on failure (the reason
// from psx_sdl_get_error). Emulation thread. Not in the cross build.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

// path null: the system's default loader.
int psx_sdl_vulkan_load_library(const char* path);
// vkGetInstanceProcAddr of the loaded loader, null when none.
void* psx_sdl_vulkan_get_instance_proc_addr(void);
// The names the window system needs: at most *count names are written to
// names (null: count only); *count becomes the number written (or needed).
int psx_sdl_vulkan_get_instance_extensions(PsxSdlWindow* window, uint32_t* count, const char** names);
// A surface of the window on instance (a VkInstance), stored in *surface
// (a VkSurfaceKHR).
int psx_sdl_vulkan_create_surface(PsxSdlWindow* window, void* instance, uint64_t* surface);
// The window's size in pixels.
void psx_sdl_vulkan_get_drawable_size(PsxSdlWindow* window, int* w, int* h);

#ifdef __cplusplus
}
#endif
