// VRAM transfers and coherence of the Vulkan back end: CPU writes go to the
// CPU copy at once (through the software back end) and are queued as
// rectangles, uploaded into the raw mirror and the VRAM image before GPU
// work that could see them; what the GPU drew is packed back into 16-bit
// words (the raw mirror, then the CPU copy) before the CPU reads; copies
// inside VRAM run on the GPU.
#pragma once
#include <stdint.h>

// Queues one inclusive rectangle (merging, or uploading a full queue).
void vk_up_add(int x1, int y1, int x2, int y2);
// Queues a transfer or fill, split where it wraps at the VRAM edges.
void vk_up_add_transfer(int x, int y, int w, int h);
// Uploads the queue; it stays queued when nothing can be recorded.
void vk_flush_cpu_upload(void);
// Grows the pack-dirty box, and packs it into the raw mirror.
void vk_pack_merge(int x1, int y1, int x2, int y2);
void vk_pack_flush(void);
// Refreshes the whole CPU copy from the GPU when the GPU drew since the
// last time; 1 when the CPU copy is current.
int vk_ensure_cpu(void);
// The whole CPU copy queued and uploaded (after the targets are created
// and after a save state is loaded).
void vk_restage_whole_vram(void);
// Draws whatever batch is pending.
void vk_flush_batches(void);

// The transfer slots of the back-end table.
void vkb_fill_rect(int x, int y, int w, int h, uint16_t colour);
void vkb_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
void vkb_vram_write(int x, int y, uint16_t pixel);
uint16_t vkb_vram_read(int x, int y);
void vkb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void vkb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
int vkb_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
int vkb_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
