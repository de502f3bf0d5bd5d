// The Vulkan back end's decisions that need no device: which physical
// device and queue family, surface format, present mode, extent and image
// count a swapchain takes, the depth-stencil format, the blend and stencil
// state of a draw and its pipeline-cache slot, the scissor of a draw area,
// the pieces a wrapping VRAM transfer splits into, the upload queue's
// merging and the staging cache's best fit.
#pragma once
#include <stdint.h>

#include "gpu/vk_api.h"

// ---- device and swapchain ----
enum { VK_MAX_DEVICES = 8, VK_MAX_FAMILIES = 16, VK_MAX_FORMATS = 16, VK_MAX_MODES = 8, VK_MAX_IMAGES = 8 };

struct VkFamilyInfo {
    int graphics, present;
};
struct VkDeviceInfo {
    VkPhysicalDeviceType type;
    uint32_t family_count;
    VkFamilyInfo families[VK_MAX_FAMILIES];
};
// The chosen device's index (family in *family), or -1: the first discrete
// device with a graphics+present family, else the first device with one.
int vk_pick_device(const VkDeviceInfo* devices, uint32_t count, uint32_t* family);
// B8G8R8A8_UNORM with sRGB non-linear, else the first reported; with none
// reported, B8G8R8A8_UNORM all the same.
VkSurfaceFormatKHR vk_choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count);
// MAILBOX for a non-zero request, IMMEDIATE for zero, when offered; else FIFO.
VkPresentModeKHR vk_choose_present_mode(int requested, const VkPresentModeKHR* modes, uint32_t count);
// The current extent, or the window's pixels when the surface leaves it to
// the swapchain; clamped to the surface's limits (0 x 0 stays: a minimised
// window presents nothing).
VkExtent2D vk_choose_extent(const VkSurfaceCapabilitiesKHR& caps, int window_w, int window_h);
uint32_t vk_choose_image_count(const VkSurfaceCapabilitiesKHR& caps);
// An acquired image index is usable only below the handles taken.
inline bool vk_acquired_index_ok(uint32_t index, uint32_t taken) { return index < taken && index < VK_MAX_IMAGES; }
// D24_UNORM_S8_UINT, else D32_SFLOAT_S8_UINT when only it can be attached,
// else D24_UNORM_S8_UINT all the same.
VkFormat vk_choose_ds_format(int d24_attachable, int d32_attachable);

// ---- draws ----
enum { VK_KIND_GEO = 0, VK_KIND_TEX = 1, VK_KIND_BLIT = 2, VK_PIPE_CACHE = 180 };
// 0 opaque, else console mode + 1.
inline int vk_blend_type(int semi_on, int semi_mode) { return semi_on ? (semi_mode & 3) + 1 : 0; }
struct VkStencilChoice {
    int mode;      // 0 always/replace, 1 equal-0/keep, 2 equal-0/invert
    uint32_t ref;
};
VkStencilChoice vk_stencil_choice(int mask_set, int mask_check);
inline int vk_pipe_index(int kind, int blend, int stencil, int colour_off)
{
    return kind * 60 + blend * 6 + stencil * 2 + (colour_off ? 1 : 0);
}
// Blend attachment and constants of a blend type (0..4).
VkPipelineColorBlendAttachmentState vk_blend_state(int blend, int colour_off, float constants[4]);
VkStencilOpState vk_stencil_state(int mode);
// The scissor of an inclusive draw area at a scale: width or height 0 when
// the area is empty.
VkRect2D vk_area_scissor(int x1, int y1, int x2, int y2, int scale);

// ---- transfers ----
// A box of VRAM pixels grown by rectangles (inclusive), empty until the first.
struct VkBox {
    int valid, x1, y1, x2, y2;
};
inline void vk_box_merge(VkBox* b, int x1, int y1, int x2, int y2)
{
    if (!b->valid) {
        *b = {1, x1, y1, x2, y2};
        return;
    }
    b->x1 = x1 < b->x1 ? x1 : b->x1;
    b->y1 = y1 < b->y1 ? y1 : b->y1;
    b->x2 = x2 > b->x2 ? x2 : b->x2;
    b->y2 = y2 > b->y2 ? y2 : b->y2;
}

struct VkURect {
    int x1, y1, x2, y2; // inclusive
};
// A CPU transfer or fill, as the software back end writes it (start
// wrapped into VRAM, at most one VRAM of width and height), split at the
// right and bottom edges: up to 4 pieces.
int vk_transfer_pieces(int x, int y, int w, int h, VkURect out[4]);

enum { VK_UPLOAD_RECTS = 64 };
struct VkUploadQueue {
    int count;
    VkURect rects[VK_UPLOAD_RECTS];
};
enum VkUpAdd { VK_UP_IGNORED, VK_UP_MERGED, VK_UP_APPENDED, VK_UP_FULL };
// Clamps, then merges into the first entry it fits, contains, or extends
// along shared rows or columns; else appends. VK_UP_FULL changes nothing.
VkUpAdd vk_up_add(VkUploadQueue* q, int x1, int y1, int x2, int y2);
// With no device to upload to: the queue becomes one box over all and r.
void vk_up_collapse(VkUploadQueue* q, const VkURect& r);

// ---- staging ----
enum { VK_STAGING_ENTRIES = 16 };
struct VkStagingSlot {
    uint64_t size; // 0: empty
    int in_use;
};
// The free entry with the smallest size that holds size (earliest on a
// tie), or -1.
int vk_staging_best_fit(const VkStagingSlot* slots, uint64_t size);
