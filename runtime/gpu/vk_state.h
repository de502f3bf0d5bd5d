// The Vulkan back end's state: the context (instance, device, queue,
// pools, swapchain, frame slots), the render targets and pipeline objects,
// the work command buffer, the staging cache, the draw state the setter
// slots keep and the coherence state between the GPU images and the CPU
// copy of VRAM. One record, emulation thread only; vk_state_reset puts it
// back to the start (handles forgotten, not destroyed).
#pragma once
#include <stdint.h>

#include "gpu/vk_api.h"
#include "gpu/vk_choice.h"
#include "gpu/vk_perf.h"

struct PsxSdlWindow;

struct VkStagingEntry {
    VkBuffer buffer;
    VkDeviceMemory memory;
    uint64_t size;
    void* mapped;
    int in_use;
};

struct VkImageSet {
    VkImage image;
    VkDeviceMemory memory;
    VkImageView view;
    uint32_t layout;
};


enum { VK_BLIT_SETS = 64, VK_PENDING_RELEASES = 1024 };
// Textured vertices: the 76 bytes of position, texels, colour, page, CLUT,
// depth, raw flag, bounds and weight, then the triangle's texel planes
// (origin and 20.12 gradients, as the software back end steps them).
enum { VK_TEX_VERTEX_BYTES = 108, VK_TEX_VERTICES = 24576 };
// Untextured vertices: position, colour and mask flag (24 bytes), then the
// triangle's colour planes as the software back end steps them.
enum { VK_GEO_VERTEX_BYTES = 64, VK_GEO_VERTICES = 65536 };

// A wide surface: colour and depth-stencil images, their framebuffer on
// the VRAM image's render pass, and its key (-1: free).
struct VkWideSlot {
    VkImageSet img, ds;
    VkFramebuffer fb;
    int base;
};

struct VkRenderer {
    // ---- context ----
    PsxSdlWindow* win;
    VkInstance instance;
    VkSurfaceKHR surface;
    VkPhysicalDevice phys;
    uint32_t qfam;
    VkDevice dev;
    VkQueue queue;
    VkPhysicalDeviceMemoryProperties memprops;
    VkCommandPool cmd_pool, work_pool;
    VkSwapchainKHR swapchain;
    VkSurfaceFormatKHR sc_format;
    VkExtent2D sc_extent;
    uint32_t sc_count;
    VkImage sc_images[VK_MAX_IMAGES];
    VkPresentModeKHR sc_mode;
    VkCommandBuffer cmd[2];
    VkSemaphore sem_acquire[2], sem_render[2];
    VkFence fence[2];
    uint32_t frame_idx;
    int present_mode_req;
    int ctx_ok;

    // ---- render targets and pipeline objects ----
    VkImageSet vram, raw, ds, scratch, up;
    VkFormat ds_format;
    uint32_t ds_layout;
    VkRenderPass rpass;
    VkFramebuffer fbo;
    VkSampler samp;
    VkDescriptorSetLayout dsl_tex, dsl_blit, dsl_pack;
    VkDescriptorPool dpool;
    VkDescriptorSet ds_tex, ds_pack, ds_blit_ring[VK_BLIT_SETS];
    int ds_blit_idx;
    VkPipelineLayout pl_geo, pl_tex, pl_blit, pl_pack;
    VkShaderModule mod_geo_v, mod_geo_f, mod_tex_v, mod_tex_f, mod_blit_v, mod_blit_f;
    VkPipeline pipe_pack;
    VkPipeline pipe_cache[VK_PIPE_CACHE];
    VkBuffer vbuf, tbuf;
    VkDeviceMemory vbuf_mem, tbuf_mem;
    void *vmap, *tmap;
    uint32_t vbase, vcount, tbase, tcount;
    int ready;

    // ---- work and staging ----
    VkCommandBuffer work_cb;
    int work_pending;
    VkStagingEntry staging[VK_STAGING_ENTRIES];
    VkBuffer pending_buf[VK_PENDING_RELEASES];
    VkDeviceMemory pending_mem[VK_PENDING_RELEASES];
    int pending_n;
    VkFramePerf perf;

    // ---- draw state ----
    int scale;
    int texfilter;
    int semi_en, semi_mode;
    int mask_set, mask_check;
    int tw_mask_x, tw_mask_y, tw_off_x, tw_off_y;
    int mod_r, mod_g, mod_b, mod_raw;
    int da_x1, da_y1, da_x2, da_y2;
    int pc_valid;
    float pc_x[3], pc_y[3];
    int pq_valid;
    float pq[3];
    uint16_t* cpu_vram;

    // ---- batches: the key the first primitive fixed, the geometry box ----
    int geo_semi, geo_mask, geo_check;
    VkBox geo_box;
    int tb_semi, tb_mask, tb_check, tb_filter, tb_twin[4];

    // ---- wide surfaces ----
    VkWideSlot wide[4];
    int wide_w, wide_off, wide_cur, wide_cur_base;
    int view_on, view_shift, view_pad_l, view_pad_r;
    int geo_mirror_suppress;

    // ---- coherence ----
    int gpu_dirty;
    VkBox pack;
    VkUploadQueue upq;
    int depth24_skip_up;
};

extern VkRenderer g_vkr;

void vk_state_reset(void);

// One line "kelvanite: vulkan: <text>" on standard output.
void vk_say(const char* text);
