// The Vulkan renderer's public entries: the context and swapchain under
// the Vulkan back end, its shut-down, and the back-end table it registers
// once its device is up.
#pragma once
#include "gpu/render_backend.h"

struct PsxSdlWindow;

// 1 when the context, the swapchain and every render target are ready (the
// back end is then registered); 0 after one failure line, with whatever
// was made destroyed again.
int vk_renderer_init_context(PsxSdlWindow* window);
// The swap interval the next swapchain creation honours (0 immediate,
// else mailbox; FIFO when the driver lacks the one asked for).
void vk_renderer_set_present_mode(int mode);
// Waits for the device and destroys everything; nothing without a device.
void vk_renderer_shutdown(void);
// 1 while the context is up.
int vk_renderer_ready(void);
// A swapchain for the window's current size (after an out-of-date
// acquire, or to retry one that could not be made); 1 when one exists.
int vk_renderer_recreate_swapchain(void);
// The whole CPU copy of VRAM uploaded again (after a save state is loaded).
void vk_renderer_restage_vram_after_savestate(void);

extern "C" const RenderBackend VK_BACKEND;
