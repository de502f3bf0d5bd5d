// Wide surfaces of the Vulkan back end: in the widescreen engine's
// native-wide mode every primitive drawn while a target is current is
// drawn a second time, shifted, into a surface wider than the display (up
// to four, one per framebuffer key); clears of its rows and margins, its
// read-out, and what the batches and the presenter need of it.
#pragma once
#include <stdint.h>

#include "gpu/vk_state.h"

// The wide-surface slots of the back-end table.
void vkb_wide_configure(int width, int offset);
void vkb_wide_set_view(int on, int shift, int pad_left, int pad_right);
// The surfaces live on the GPU: no CPU pixels are handed out (null).
uint16_t* vkb_wide_set_target(int key);
void vkb_wide_disable_target(void);
void vkb_wide_clear(int key, int y, int h, uint16_t colour);
void vkb_wide_clear_margins(int key, int y, int h, uint16_t colour, int sides);
int vkb_render_wide_display(uint32_t* dst, int stride_bytes, int key, int y, int h);

// The slot holding key's surface, or -1 (none is created).
int vk_wide_find(int key);
// Begins a pass on the current target (viewport and scissor set); false
// when there is none.
bool vk_wide_pass_begin(VkCommandBuffer cb);
// The x shift and the half width (of the viewport, in native pixels) of
// the batches' second draw on the current target.
float vk_wide_shift(void);
float vk_wide_half_width(void);
// Destroys every surface (after the GPU's work is done).
void vk_wide_free_all(void);
