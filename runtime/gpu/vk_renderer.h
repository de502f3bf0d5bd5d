// The Vulkan renderer's public entries: the context and swapchain under
// the Vulkan back end, its shut-down, and the back-end table it registers
// once its device is up.
#pragma once
#include <stddef.h>
#include <stdint.h>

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

// ---- presentation (one of these per presented frame) ----
// The VRAM rectangle (native pixels, clamped to VRAM) at the display
// aspect (4:3 when fit_4_3); 0 when the context is not ready, else 1 (also
// when the frame was dropped for want of a swapchain image).
int vk_renderer_present_vram(int x, int y, int w, int h, int linear, int fit_4_3);
// The wide surface under key, rows y..y+h; 0 when there is none (the
// caller then presents the VRAM rectangle).
int vk_renderer_present_wide(int key, int y, int h, int linear);
// A CPU picture of w x h pixels, bytes B, G, R, A, rows packed; a blank
// frame when it cannot be shown.
void vk_renderer_present_cpu(const uint32_t* pixels, int w, int h, int linear, int fit_4_3);
// An opaque black frame with the overlays.
void vk_renderer_present_blank(void);
// num:den for the next frames; 4:3 when either is below 1.
void vk_renderer_set_display_aspect(int num, int den);
// The CPU copy of VRAM refreshed from the GPU image when it is stale.
void vk_renderer_sync_cpu(void);
// The inspection server's per-frame timings (see gpu/vk_perf.h).
int vk_perf_json(char* buffer, size_t size, int max_frames);
