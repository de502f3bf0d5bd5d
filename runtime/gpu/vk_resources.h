// What the Vulkan back end's drawing, transfer and presentation paths share
// beyond the context: images and mapped buffers, the layout tracker, the
// one open work command buffer, the staging cache with its pending
// releases, and the synchronisation point that submits recorded work and
// waits for it.
#pragma once
#include <stdint.h>

#include "gpu/vk_state.h"

// First memory type allowed by bits that has every flag; UINT32_MAX: none.
uint32_t vk_find_memory(uint32_t bits, VkMemoryPropertyFlags flags);
int vk_make_image(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage, VkImageAspectFlags aspect,
                  VkImageSet* out);
// A depth-stencil image from undefined to cleared (depth 0, stencil 0) in
// the attachment layout.
void vk_clear_depth_stencil(VkCommandBuffer cb, VkImage image);
// Destroys view, image and memory (null-safe); the layout becomes undefined.
void vk_destroy_image(VkImageSet* s);
int vk_create_buffer_mapped(VkDeviceSize size, VkBuffer* buffer, VkDeviceMemory* memory, void** mapped);

// The open work command buffer (begun for one-time submission), or null
// when none can be had: the caller then records nothing and keeps its state.
VkCommandBuffer vk_work_cb(void);
// Records the barrier that moves image from *layout to target (nothing when
// equal) and updates *layout.
void vk_img_to(VkCommandBuffer cb, VkImage image, uint32_t* layout, VkImageLayout target);

// The staging cache: 1 with a host-visible buffer of at least size bytes,
// mapped; 0 when none can be made.
int vk_make_staging(VkDeviceSize size, VkBuffer* buffer, VkDeviceMemory* memory, void** mapped);
void vk_staging_release(VkBuffer buffer, VkDeviceMemory memory);
void vk_staging_destroy(VkBuffer buffer, VkDeviceMemory memory);
// A staging pair used by recorded work, released at the next
// synchronisation point (the point runs first when the list is full).
void vk_release_after_sync(VkBuffer buffer, VkDeviceMemory memory);
// The next blit descriptor set of the ring pointed at view (shader-read),
// synchronising first when the ring is used up; null without a device.
VkDescriptorSet vk_next_blit_set(VkImageView view);

// Submits recorded work and waits for it; releases pending staging
// buffers, restarts the blit ring and compacts the vertex buffers.
void vk_gpu_sync_internal(void);

// The render targets, passes, layouts, shaders and buffers; 1 when all exist.
int vk_create_render_targets(void);
// Destroys what vk_create_render_targets and the caches made (null-safe).
void vk_destroy_render_targets(void);
