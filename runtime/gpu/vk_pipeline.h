// The Vulkan back end's drawing framework: the cache of graphics pipelines
// by kind, blend type, stencil mode and colour-off, and the start and end
// of a pass over the VRAM image.
#pragma once
#include "gpu/vk_state.h"

// The cached or new pipeline; null (reported) when it cannot be made.
VkPipeline vk_get_pipeline(int kind, int blend, int stencil, int colour_off);
void vk_pipeline_cache_clear(void);
// Viewport over the whole VRAM image, scissor from the draw area.
void vk_set_vp_scissor(VkCommandBuffer cb);
// The VRAM image to the attachment layout, the attachment barriers, the
// render pass begun (contents loaded).
void vk_begin_geo_pass(VkCommandBuffer cb);
// The same on any colour image and depth-stencil image of the VRAM
// image's render pass, width native pixels wide (512 high).
void vk_begin_pass(VkCommandBuffer cb, VkImageSet* colour, VkImage ds, VkFramebuffer fb, uint32_t width);
// Ends the pass, the VRAM image back to transfer-source, work pending.
void vk_end_geo_pass(VkCommandBuffer cb);
// The push-constant sampling bias at the current scale.
float vk_sample_bias(void);

// The blit pass's push block.
struct VkBlitPush {
    float bias;
    int32_t pass, mask_set, divisor, off_x, off_y, reserved0, reserved1;
    int32_t x1, y1, x2, y2;
};
static_assert(sizeof(VkBlitPush) == 48, "blit push block");
