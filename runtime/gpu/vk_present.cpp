// The Vulkan presenter: the frame protocol (slot fence, acquire, record,
// overlays, submit, present), the present pass that samples a source image
// into the swapchain image at the display aspect with its blit fallback,
// the CPU-picture path, the blank frame, the display aspect and the CPU
// read-back. Emulation thread only; every frame starts with a
// synchronisation point, so recorded emulation work is done before the
// frame's command buffer reads the VRAM image.
#include "gpu/vk_present.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "gpu/present_neighbours.h"
#include "gpu/vk_perf.h"
#include "gpu/vk_present_fit.h"
#include "gpu/vk_renderer.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_shaders.h"
#include "gpu/vk_transfer.h"
#include "gpu/vk_wide.h"

namespace {

// A mapped staging buffer that holds all overlays of one frame back to back. cap is its size in
// bytes; it grows when a frame needs more and does not shrink. A cap of 0 means there is no
// buffer.
struct OverlayStage {
    VkBuffer buf;
    VkDeviceMemory mem;
    void* map;
    uint64_t cap;
};

// All state of the presenter, where a null handle means not made yet. The members have separate
// lifetimes: device objects last until vk_present_shutdown, swapchain objects until
// vk_present_release_swapchain, and the CPU picture until its size changes.
struct Presenter {
    // device objects, made at the first frame that tries the pass
    int device_ok;
    VkShaderModule vs, fs;
    VkSampler near, lin;
    VkDescriptorSetLayout dsl;
    VkDescriptorPool pool;
    // One set per frame slot, so that pointing one at a new source does not touch the set the
    // other slot's commands may still be using.
    VkDescriptorSet ds[2];
    VkPipelineLayout pl;
    // per swapchain
    VkRenderPass rp;
    // Made last of the pass's shared objects, so a non-null pipeline also means that the render
    // pass exists.
    VkPipeline pipe;
    // Views and framebuffers are indexed by swapchain image and made when pp_draw first meets that
    // image.
    VkImageView views[VK_MAX_IMAGES];
    VkFramebuffer fbs[VK_MAX_IMAGES];
    // failed stays set until vk_present_shutdown, even across a new swapchain; fail_next is used
    // up by one pp_ready call.
    int failed, fail_next;
    // one overlay staging buffer per frame slot: the other slot's copies
    // may still be reading its own
    OverlayStage osd[2];
    // the CPU picture's image and staging buffer
    VkImageSet cp;
    VkBuffer cp_buf;
    VkDeviceMemory cp_mem;
    void* cp_map;
    // Size of the cached picture; 0 by 0 means none, which no accepted picture can match.
    int cp_w, cp_h;
    int aspect_num, aspect_den;
};
Presenter s_p = {.aspect_num = 4, .aspect_den = 3};

// One acquired frame, valid from acquire_present to finish_present. index picks the swapchain
// image, while slot (0 or 1) picks the command buffer, fence, semaphores, descriptor set and
// overlay buffer. The two numbers are independent.
struct Frame {
    VkCommandBuffer cb;
    VkImage image;
    uint32_t index;
    int slot;
};

uint32_t micros_since(std::chrono::steady_clock::time_point t0)
{
    return (uint32_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Back to the staging cache (which destroys buffers it does not keep).
void destroy_stage(VkBuffer* b, VkDeviceMemory* m)
{
    if (*b) vk_staging_release(*b, *m);
    *b = VK_NULL_HANDLE;
    *m = VK_NULL_HANDLE;
}

// Copes with a half-made set, since each handle is tested. The caller must first make sure that
// the GPU no longer uses the image or the buffer. The zeroed size makes the next CPU picture build
// a new set.
void cpres_cache_free()
{
    VkRenderer& r = g_vkr;
    if (s_p.cp.view) vk.DestroyImageView(r.dev, s_p.cp.view, nullptr);
    if (s_p.cp.image) vk.DestroyImage(r.dev, s_p.cp.image, nullptr);
    if (s_p.cp.memory) vk.FreeMemory(r.dev, s_p.cp.memory, nullptr);
    s_p.cp = {};
    destroy_stage(&s_p.cp_buf, &s_p.cp_mem);
    s_p.cp_map = nullptr;
    s_p.cp_w = s_p.cp_h = 0;
}

// The caller names both layouts and nothing records the new one. It is used here for swapchain
// images; images held in a VkImageSet go through vk_img_to, which keeps their layout up to date.
void barrier(VkCommandBuffer cb, VkImage image, VkImageLayout from, VkImageLayout to, VkPipelineStageFlags src,
             VkPipelineStageFlags dst, VkAccessFlags src_access, VkAccessFlags dst_access)
{
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = src_access;
    b.dstAccessMask = dst_access;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdPipelineBarrier(cb, src, dst, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// ---- present pass ----

bool pp_init_device_objects()
{
    VkRenderer& r = g_vkr;
    // device_ok is set only after the last step. If a step fails, the handles made so far stay in
    // s_p for vk_present_shutdown, and pp_ready does not call this again before then.
    if (s_p.device_ok) return true;
    auto module = [&](VkShaderCode code, VkShaderModule* out) {
        VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        ci.codeSize = code.bytes;
        ci.pCode = code.words;
        return vk.CreateShaderModule(r.dev, &ci, nullptr, out) == VK_SUCCESS;
    };
    if (!module(vk_spv_present_vert(), &s_p.vs) || !module(vk_spv_present_frag(), &s_p.fs)) return false;
    VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // Without clamping, linear filtering at the border of the source would mix in texels from the
    // opposite edge.
    sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sci.magFilter = sci.minFilter = VK_FILTER_NEAREST;
    if (vk.CreateSampler(r.dev, &sci, nullptr, &s_p.near) != VK_SUCCESS) return false;
    sci.magFilter = sci.minFilter = VK_FILTER_LINEAR;
    if (vk.CreateSampler(r.dev, &sci, nullptr, &s_p.lin) != VK_SUCCESS) return false;
    VkDescriptorSetLayoutBinding bind{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                      nullptr};
    VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    lci.bindingCount = 1;
    lci.pBindings = &bind;
    if (vk.CreateDescriptorSetLayout(r.dev, &lci, nullptr, &s_p.dsl) != VK_SUCCESS) return false;
    // One combined image sampler for each of the two frame slots.
    VkDescriptorPoolSize ps{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pci.maxSets = 2;
    pci.poolSizeCount = 1;
    pci.pPoolSizes = &ps;
    if (vk.CreateDescriptorPool(r.dev, &pci, nullptr, &s_p.pool) != VK_SUCCESS) return false;
    const VkDescriptorSetLayout layouts[2] = {s_p.dsl, s_p.dsl};
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = s_p.pool;
    ai.descriptorSetCount = 2;
    ai.pSetLayouts = layouts;
    if (vk.AllocateDescriptorSets(r.dev, &ai, s_p.ds) != VK_SUCCESS) return false;
    // Sixteen bytes hold the four floats of the source rectangle that pp_draw pushes.
    VkPushConstantRange pc{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16};
    VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    plci.setLayoutCount = 1;
    plci.pSetLayouts = &s_p.dsl;
    plci.pushConstantRangeCount = 1;
    plci.pPushConstantRanges = &pc;
    if (vk.CreatePipelineLayout(r.dev, &plci, nullptr, &s_p.pl) != VK_SUCCESS) return false;
    s_p.device_ok = 1;
    return true;
}

// Needs the shader modules and the pipeline layout from pp_init_device_objects. A render pass that
// was made is kept if the pipeline then fails.
bool pp_init_swapchain_objects()
{
    VkRenderer& r = g_vkr;
    if (s_p.pipe) return true;
    if (!s_p.rp) {
        VkAttachmentDescription at{};
        // The render pass depends on the swapchain's format, which is why it is released and
        // rebuilt along with the swapchain.
        at.format = r.sc_format.format;
        at.samples = VK_SAMPLE_COUNT_1_BIT;
        at.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        at.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        at.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        at.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // The old contents may be discarded because the load operation clears the whole image.
        at.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The same layout sc_clear_black leaves, so overlays and finish_present work alike after
        // the pass and after the blit.
        at.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription sub{};
        sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        sub.colorAttachmentCount = 1;
        sub.pColorAttachments = &ref;
        VkSubpassDependency dep[2]{};
        dep[0].srcSubpass = VK_SUBPASS_EXTERNAL;
        dep[0].dstSubpass = 0;
        // The submit waits for the acquire semaphore at this same stage, so the layout change at
        // the start of the pass cannot run before the image is really available.
        dep[0].srcStageMask = dep[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dep[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        // The overlay copies follow the pass at the transfer stage and must see its colour writes
        // finished.
        dep[1].srcSubpass = 0;
        dep[1].dstSubpass = VK_SUBPASS_EXTERNAL;
        dep[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dep[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
        dep[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dep[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        VkRenderPassCreateInfo ci{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
        ci.attachmentCount = 1;
        ci.pAttachments = &at;
        ci.subpassCount = 1;
        ci.pSubpasses = &sub;
        ci.dependencyCount = 2;
        ci.pDependencies = dep;
        if (vk.CreateRenderPass(r.dev, &ci, nullptr, &s_p.rp) != VK_SUCCESS) {
            s_p.rp = VK_NULL_HANDLE;
            return false;
        }
    }
    VkPipelineShaderStageCreateInfo st[2]{};
    for (int i = 0; i < 2; i++) {
        st[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        st[i].stage = i ? VK_SHADER_STAGE_FRAGMENT_BIT : VK_SHADER_STAGE_VERTEX_BIT;
        st[i].module = i ? s_p.fs : s_p.vs;
        st[i].pName = "main";
    }
    // Left empty: the pass binds no vertex buffer, so the vertex shader has to produce the
    // positions itself.
    VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vp.viewportCount = vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = VK_CULL_MODE_NONE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState ba{};
    ba.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                        VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cb.attachmentCount = 1;
    cb.pAttachments = &ba;
    // Dynamic, because the target rectangle changes with the display aspect; pp_draw sets both for
    // each frame.
    const VkDynamicState dyn[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    ds.dynamicStateCount = 2;
    ds.pDynamicStates = dyn;
    VkGraphicsPipelineCreateInfo ci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    ci.stageCount = 2;
    ci.pStages = st;
    ci.pVertexInputState = &vi;
    ci.pInputAssemblyState = &ia;
    ci.pViewportState = &vp;
    ci.pRasterizationState = &rs;
    ci.pMultisampleState = &ms;
    ci.pColorBlendState = &cb;
    ci.pDynamicState = &ds;
    ci.layout = s_p.pl;
    ci.renderPass = s_p.rp;
    if (vk.CreateGraphicsPipelines(r.dev, VK_NULL_HANDLE, 1, &ci, nullptr, &s_p.pipe) != VK_SUCCESS) {
        s_p.pipe = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// 1 when the present pass can be drawn; the first failure switches every
// later frame to the blit path, with one message.
bool pp_ready()
{
    if (s_p.failed) return false;
    const bool forced = s_p.fail_next;
    // Cleared before the attempt, so a requested failure counts for one call.
    s_p.fail_next = 0;
    // The order matters: the pipeline is built from the device objects, and the && skips it when
    // they could not be made.
    if (!forced && pp_init_device_objects() && pp_init_swapchain_objects()) return true;
    s_p.failed = 1;
    printf("kelvanite: vulkan: present pass unavailable, using blit\n");
    fflush(stdout);
    return false;
}

// Draws src into the quad q of the swapchain image. pp_ready must have returned true, and src must
// be in the shader-read layout. Each false return comes before anything is recorded, so the caller
// can still use the blit path in the same command buffer.
bool pp_draw(const Frame& f, VkImageView src, int linear, const VkQuad& q, const float uv[4])
{
    VkRenderer& r = g_vkr;
    // The index must be inside both the fixed arrays here and the swapchain's image list.
    if (f.index >= VK_MAX_IMAGES || f.index >= r.sc_count) return false;
    if (!s_p.fbs[f.index]) {
        VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        vci.image = r.sc_images[f.index];
        vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vci.format = r.sc_format.format;
        vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (vk.CreateImageView(r.dev, &vci, nullptr, &s_p.views[f.index]) != VK_SUCCESS) {
            s_p.views[f.index] = VK_NULL_HANDLE;
            return false;
        }
        VkFramebufferCreateInfo fci{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fci.renderPass = s_p.rp;
        fci.attachmentCount = 1;
        fci.pAttachments = &s_p.views[f.index];
        fci.width = r.sc_extent.width;
        fci.height = r.sc_extent.height;
        fci.layers = 1;
        if (vk.CreateFramebuffer(r.dev, &fci, nullptr, &s_p.fbs[f.index]) != VK_SUCCESS) {
            s_p.fbs[f.index] = VK_NULL_HANDLE;
            return false;
        }
    }
    // The set may be rewritten because acquire_present has waited for this slot's fence. It has to
    // happen before the set is bound below.
    VkDescriptorImageInfo ii{linear ? s_p.lin : s_p.near, src, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = s_p.ds[f.slot];
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &ii;
    vk.UpdateDescriptorSets(r.dev, 1, &w, 0, nullptr);
    VkClearValue clear{};
    // The clear covers the whole render area, whatever the scissor says, so everything outside the
    // quad becomes opaque black bars.
    clear.color.float32[3] = 1.0f;
    VkRenderPassBeginInfo bi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    bi.renderPass = s_p.rp;
    bi.framebuffer = s_p.fbs[f.index];
    bi.renderArea.extent = r.sc_extent;
    bi.clearValueCount = 1;
    bi.pClearValues = &clear;
    vk.CmdBeginRenderPass(f.cb, &bi, VK_SUBPASS_CONTENTS_INLINE);
    // The viewport sits on the quad, so the shader's clip space maps to the quad and not to the
    // window; the scissor cuts off what reaches past it.
    const VkViewport v{(float)q.x0, (float)q.y0, (float)(q.x1 - q.x0), (float)(q.y1 - q.y0), 0.0f, 1.0f};
    const VkRect2D sc{{q.x0, q.y0}, {(uint32_t)(q.x1 - q.x0), (uint32_t)(q.y1 - q.y0)}};
    vk.CmdSetViewport(f.cb, 0, 1, &v);
    vk.CmdSetScissor(f.cb, 0, 1, &sc);
    vk.CmdBindPipeline(f.cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s_p.pipe);
    vk.CmdBindDescriptorSets(f.cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s_p.pl, 0, 1, &s_p.ds[f.slot], 0, nullptr);
    // uv holds left, top, right and bottom as fractions of the source image.
    vk.CmdPushConstants(f.cb, s_p.pl, VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16, uv);
    // Three vertices of a strip make a single triangle.
    vk.CmdDraw(f.cb, 3, 1, 0, 0);
    vk.CmdEndRenderPass(f.cb);
    return true;
}

// ---- frame protocol ----

bool acquire_present(Frame* f)
{
    VkRenderer& r = g_vkr;
    // a window that had no pixels when the swapchain was due
    if (!r.swapchain && !vk_renderer_recreate_swapchain()) return false;
    // The low bit alternates the slots: frame 6 uses slot 0 and frame 7 slot 1. frame_idx advances
    // in finish_present, so a failed acquire tries the same slot again.
    const int slot = (int)(r.frame_idx & 1);
    // After this wait the GPU is done with the slot's previous frame, and its command buffer,
    // descriptor set and overlay buffer may be reused.
    vk.WaitForFences(r.dev, 1, &r.fence[slot], VK_TRUE, UINT64_MAX);
    uint32_t index = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const VkResult res =
        vk.AcquireNextImageKHR(r.dev, r.swapchain, UINT64_MAX, r.sem_acquire[slot], VK_NULL_HANDLE, &index);
    vk_perf_cur()->acquire_us += micros_since(t0);
    // No image was acquired, so this frame is dropped; the new swapchain serves the next call.
    if (res == VK_ERROR_OUT_OF_DATE_KHR) {
        vk_renderer_recreate_swapchain();
        return false;
    }
    // A suboptimal swapchain still delivers an image that can be presented, so the frame goes on.
    if (res != VK_SUCCESS && res != VK_SUBOPTIMAL_KHR) return false;
    if (!vk_acquired_index_ok(index, r.sc_count)) return false;
    // Reset only after the last early return. A fence reset without a submit to signal it would
    // make the next wait on this slot hang for ever.
    vk.ResetFences(r.dev, 1, &r.fence[slot]);
    vk.ResetCommandBuffer(r.cmd[slot], 0);
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk.BeginCommandBuffer(r.cmd[slot], &bi);
    *f = {r.cmd[slot], r.sc_images[index], index, slot};
    return true;
}

// Clipping needs no change to the source data: the row length stays the full width w while the
// extent is the clipped one. An overlay 400 pixels wide cut to 300 still steps 400 pixels per row.
void vk_osd_copy_rect(const Frame& f, VkBuffer buf, VkDeviceSize offset, int w, const VkOverlayRect& at)
{
    VkBufferImageCopy c{};
    c.bufferOffset = offset;
    c.bufferRowLength = (uint32_t)w;
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageOffset = {at.x, at.y, 0};
    c.imageExtent = {(uint32_t)at.cw, (uint32_t)at.ch, 1};
    vk.CmdCopyBufferToImage(f.cb, buf, f.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
}

// The overlays copied over the picture as they are (no blending), each
// clipped to the swapchain image.
void compose_overlays(const Frame& f)
{
    VkRenderer& r = g_vkr;
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    const int W = (int)r.sc_extent.width, H = (int)r.sc_extent.height;
    const VkFormat fmt = r.sc_format.format;
    // The copy moves raw 32-bit pixels without conversion, so the overlays are left out on a
    // swapchain with another byte order or pixel size.
    if (fmt != VK_FORMAT_B8G8R8A8_UNORM && fmt != VK_FORMAT_B8G8R8A8_SRGB) return;
    // The position in this table is also the overlay number k given to vk_overlay_place, so the
    // order must match what that function expects.
    int (*const sources[VK_OVL_COUNT])(const uint32_t**, int*, int*) = {nb->osd_image, nb->osd_volume_image,
                                                                         nb->rewind_image, nb->menu_image};
    const uint32_t* px[VK_OVL_COUNT] = {};
    int w[VK_OVL_COUNT] = {}, h[VK_OVL_COUNT] = {};
    uint64_t total = 0;
    for (int k = 0; k < VK_OVL_COUNT; k++) {
        // A missing source, a zero return, a null picture or an empty size all end as a null px,
        // which is what the second loop tests.
        if (!sources[k] || !sources[k](&px[k], &w[k], &h[k]) || !px[k] || w[k] < 1 || h[k] < 1) {
            px[k] = nullptr;
            continue;
        }
        // Four bytes per pixel: a 200 by 50 overlay adds 40000 bytes.
        total += (uint64_t)w[k] * (uint64_t)h[k] * 4u;
    }
    if (!total) return;
    OverlayStage& st = s_p.osd[f.slot];
    if (st.cap < total) {
        // the slot's fence was waited for: its last copies are done
        destroy_stage(&st.buf, &st.mem);
        st.map = nullptr;
        st.cap = 0;
        // Without a buffer the frame is still presented, just without overlays. cap is 0 by now,
        // so the next frame that uses this slot tries again.
        if (!vk_make_staging(total, &st.buf, &st.mem, &st.map)) {
            st.buf = VK_NULL_HANDLE;
            st.mem = VK_NULL_HANDLE;
            return;
        }
        st.cap = total;
    }
    const float slide = nb->rewind_slide ? nb->rewind_slide() : 0.0f;
    uint64_t off = 0;
    for (int k = 0; k < VK_OVL_COUNT; k++) {
        if (!px[k]) continue;
        const uint64_t bytes = (uint64_t)w[k] * (uint64_t)h[k] * 4u;
        memcpy((uint8_t*)st.map + off, px[k], bytes);
        const VkOverlayRect at = vk_overlay_place(k, W, H, w[k], h[k], slide);
        // A cw of 0 or less means nothing of the overlay is visible. Its pixels were copied all
        // the same, so off advances by the same amount either way.
        if (at.cw > 0) vk_osd_copy_rect(f, st.buf, off, w[k], at);
        off += bytes;
    }
}

// The common end of every frame. The swapchain image must be in the transfer-destination layout
// with its picture recorded. It adds the overlays, closes and submits the command buffer,
// presents, and moves on to the other slot.
void finish_present(const Frame& f)
{
    VkRenderer& r = g_vkr;
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    compose_overlays(f);
    if (nb->osd_present_done) nb->osd_present_done();
    // No access needs to be made visible to the presentation engine here: the render semaphore
    // signalled by the submit does that.
    barrier(f.cb, f.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, 0);
    vk.EndCommandBuffer(f.cb);
    // Both stages are needed: the blit path first touches the image in a transfer, the present
    // pass as a colour attachment.
    const VkPipelineStageFlags wait_stage =
        VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.waitSemaphoreCount = 1;
    si.pWaitSemaphores = &r.sem_acquire[f.slot];
    si.pWaitDstStageMask = &wait_stage;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &f.cb;
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &r.sem_render[f.slot];
    // Signals the fence that acquire_present waits for when this slot comes round again.
    vk.QueueSubmit(r.queue, 1, &si, r.fence[f.slot]);
    vk_perf_cur()->submit++;
    if (nb->telemetry_compose)
        nb->telemetry_compose(3, r.scale, 0, 0, (int)r.sc_extent.width, (int)r.sc_extent.height, 0, 0);
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &r.sem_render[f.slot];
    pi.swapchainCount = 1;
    pi.pSwapchains = &r.swapchain;
    pi.pImageIndices = &f.index;
    const auto t0 = std::chrono::steady_clock::now();
    const VkResult res = vk.QueuePresentKHR(r.queue, &pi);
    vk_perf_cur()->present_us += micros_since(t0);
    if (nb->telemetry_present) nb->telemetry_present(res == VK_SUCCESS || res == VK_SUBOPTIMAL_KHR);
    // Advances whatever the present call returned, because the slot's work has been submitted and
    // its fence is in use.
    r.frame_idx++;
}

// The swapchain image cleared to opaque black, ready for transfers.
void sc_clear_black(const Frame& f)
{
    // The undefined old layout drops the previous picture. The transfer source stage joins this
    // barrier to the semaphore wait of the submit, so the change follows the acquire.
    barrier(f.cb, f.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_ACCESS_TRANSFER_WRITE_BIT);
    VkClearColorValue black{};
    black.float32[3] = 1.0f;
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdClearColorImage(f.cb, f.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &range);
    // The layout does not change; the barrier orders the clear before the blit or overlay copies
    // that write the same pixels.
    barrier(f.cb, f.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_ACCESS_TRANSFER_WRITE_BIT);
}

// The source rectangle is in scaled image pixels, not native ones. src must be in the
// transfer-source layout and the swapchain image in transfer-destination, as sc_clear_black leaves
// it.
void blit_to(const Frame& f, VkImage src, int sx0, int sy0, int sx1, int sy1, const VkQuad& q, int linear)
{
    VkImageBlit b{};
    b.srcSubresource = b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    b.srcOffsets[0] = {sx0, sy0, 0};
    b.srcOffsets[1] = {sx1, sy1, 1};
    b.dstOffsets[0] = {q.x0, q.y0, 0};
    b.dstOffsets[1] = {q.x1, q.y1, 1};
    vk.CmdBlitImage(f.cb, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, f.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                    &b, linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
    vk_perf_cur()->blit++;
}

// What every presentation records against first: the CPU writes, the
// batches, and the work the frame will read.
void settle_work(bool uploads)
{
    if (uploads) vk_flush_cpu_upload();
    vk_flush_batches();
    // Last, so that it also covers the work recorded by the flushes above.
    vk_gpu_sync_internal();
}

// The commit follows the present so that the submit count and the present time land in this
// frame's record.
void complete(const Frame& f)
{
    finish_present(f);
    vk_perf_commit();
}

} // namespace

// Returns 0 when the renderer is not ready and 1 once it has taken the request, even if no image
// could be acquired and nothing was shown. It tries the present pass first and falls back to a
// blit in the same command buffer.
int vk_renderer_present_vram(int x, int y, int w, int h, int linear, int fit_4_3)
{
    VkRenderer& r = g_vkr;
    if (!r.ctx_ok || !r.ready) return 0;
    // a rectangle past VRAM would blit outside the image
    if (x < 0) x = 0;
    // The corner is clamped before the size, which leaves room for at least one pixel: x 1000 with
    // w 100 becomes w 24, and x 2000 becomes 1023 with w 1.
    if (y < 0) y = 0;
    if (x > 1023) x = 1023;
    if (y > 511) y = 511;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (x + w > 1024) w = 1024 - x;
    if (y + h > 512) h = 512 - y;
    settle_work(true);
    Frame f;
    if (!acquire_present(&f)) return 1;
    const int W = (int)r.sc_extent.width, H = (int)r.sc_extent.height;
    const VkQuad q = fit_4_3 ? vk_quad_fit(W, H, 4, 3) : vk_quad_fit(W, H, s_p.aspect_num, s_p.aspect_den);
    vk_img_to(f.cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    if (pp_ready()) {
        // Fractions do not depend on the scale: x 320 with w 320 gives 0.3125 to 0.625.
        const float uv[4] = {x / 1024.0f, y / 512.0f, (x + w) / 1024.0f, (y + h) / 512.0f};
        const bool drawn = pp_draw(f, r.vram.view, linear, q, uv);
        // Restored whether or not the draw worked, since both the blit below and later users
        // expect the transfer-source layout.
        vk_img_to(f.cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        if (drawn) {
            complete(f);
            return 1;
        }
    } else {
        // The image was moved to the shader-read layout before pp_ready was asked, so that has to
        // be undone here.
        vk_img_to(f.cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    }
    const int s = r.scale;
    sc_clear_black(f);
    // The blit addresses real pixels: at scale 2, native x 320 is column 640.
    blit_to(f, r.vram.image, x * s, y * s, (x + w) * s, (y + h) * s, q, linear);
    complete(f);
    return 1;
}

// Returns 0 when there is no wide image for key, so that the caller can present something else;
// otherwise the result means the same as in vk_renderer_present_vram. Wide images rest in the
// colour-attachment layout, and both ways out restore it.
int vk_renderer_present_wide(int key, int y, int h, int linear)
{
    VkRenderer& r = g_vkr;
    if (!r.ctx_ok || !r.ready) return 0;
    const int slot = vk_wide_find(key);
    if (slot < 0) return 0;
    settle_work(true);
    Frame f;
    if (!acquire_present(&f)) return 1;
    VkImageSet& img = r.wide[slot].img;
    const VkQuad q = vk_wide_fit((int)r.sc_extent.width, (int)r.sc_extent.height, r.wide_w, r.wide_off);
    vk_img_to(f.cb, img.image, &img.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    if (pp_ready()) {
        // The full width is shown. Rows are not clamped here: beyond the image the sampler repeats
        // the edge row.
        const float uv[4] = {0.0f, y / 512.0f, 1.0f, (y + h) / 512.0f};
        const bool drawn = pp_draw(f, img.view, linear, q, uv);
        vk_img_to(f.cb, img.image, &img.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        if (drawn) {
            complete(f);
            return 1;
        }
    }
    const int s = r.scale;
    // Reached from the attachment layout after a failed draw, or from shader-read when the pass is
    // unavailable; the tracked layout covers both.
    vk_img_to(f.cb, img.image, &img.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    sc_clear_black(f);
    // A blit must stay inside the image, so the rows are clamped: y -8 and h 240 at scale 2 give
    // rows 0 to 464.
    blit_to(f, img.image, 0, std::max(0, y * s), r.wide_w * s, std::min((y + h) * s, 512 * s), q, linear);
    vk_img_to(f.cb, img.image, &img.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    complete(f);
    return 1;
}

void vk_renderer_present_blank(void)
{
    VkRenderer& r = g_vkr;
    if (!r.ctx_ok || !r.ready) return;
    // Nothing is read from the VRAM image in this frame, so the CPU upload is not flushed for it.
    settle_work(false);
    Frame f;
    if (!acquire_present(&f)) return;
    sc_clear_black(f);
    complete(f);
}

// Copies the picture into a staging buffer, from there into an image of the same size, and blits
// that to the window; the present pass is not used. Unusable input gives a black frame instead.
void vk_renderer_present_cpu(const uint32_t* pixels, int w, int h, int linear, int fit_4_3)
{
    VkRenderer& r = g_vkr;
    if (!r.ctx_ok || !r.ready || !pixels || w < 1 || h < 1) {
        vk_renderer_present_blank();
        return;
    }
    settle_work(false);
    if (w != s_p.cp_w || h != s_p.cp_h) {
        // An earlier frame may still be reading the old image and buffer, so the queue must be
        // idle before they are freed.
        vk.QueueWaitIdle(r.queue);
        cpres_cache_free();
        const VkDeviceSize bytes = (VkDeviceSize)w * (VkDeviceSize)h * 4u;
        if (!vk_make_staging(bytes, &s_p.cp_buf, &s_p.cp_mem, &s_p.cp_map) ||
            !vk_make_image(VK_FORMAT_B8G8R8A8_UNORM, (uint32_t)w, (uint32_t)h,
                           VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                           0, &s_p.cp)) {
            // Frees whichever of the two was made; the size stays 0, so the next picture tries
            // again.
            cpres_cache_free();
            vk_renderer_present_blank();
            return;
        }
        // A new image has no contents, so the first transition has to start from undefined.
        s_p.cp.layout = VK_IMAGE_LAYOUT_UNDEFINED;
        s_p.cp_w = w;
        s_p.cp_h = h;
    }
    // The buffer can be overwritten because each submitted CPU frame ends by waiting for the
    // queue.
    memcpy(s_p.cp_map, pixels, (size_t)w * (size_t)h * 4u);
    Frame f;
    if (!acquire_present(&f)) return;
    vk_img_to(f.cb, s_p.cp.image, &s_p.cp.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // The row length left at 0 means tightly packed rows of w pixels, which is how the memcpy
    // above laid them out.
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageExtent = {(uint32_t)w, (uint32_t)h, 1};
    vk.CmdCopyBufferToImage(f.cb, s_p.cp_buf, s_p.cp.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
    vk_img_to(f.cb, s_p.cp.image, &s_p.cp.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    sc_clear_black(f);
    const int W = (int)r.sc_extent.width, H = (int)r.sc_extent.height;
    const VkQuad q = vk_cpu_frame_rows(
        fit_4_3 ? vk_quad_fit(W, H, 4, 3) : vk_quad_fit(W, H, s_p.aspect_num, s_p.aspect_den), h);
    blit_to(f, s_p.cp.image, 0, 0, w, h, q, linear);
    finish_present(f);
    // the staging buffer is rewritten by the next CPU frame
    vk.QueueWaitIdle(r.queue);
    vk_perf_commit();
}

// A value below 1 in either argument selects 4:3 for both. The ratio is read at each present, so
// it applies from the next frame, except where the caller asks for fit_4_3.
void vk_renderer_set_display_aspect(int num, int den)
{
    if (num < 1 || den < 1) num = 4, den = 3;
    s_p.aspect_num = num;
    s_p.aspect_den = den;
}

void vk_renderer_sync_cpu(void) { vk_ensure_cpu(); }

// Drops what was built from the swapchain's format and images. It does not wait, so the GPU must
// be done with these objects already. All handles are nulled, so a second call does nothing, and
// the next pp_ready and pp_draw rebuild them.
void vk_present_release_swapchain(void)
{
    VkRenderer& r = g_vkr;
    if (!r.dev) return;
    for (int i = 0; i < VK_MAX_IMAGES; i++) {
        // The framebuffer goes before the view it was made from.
        if (s_p.fbs[i]) vk.DestroyFramebuffer(r.dev, s_p.fbs[i], nullptr);
        if (s_p.views[i]) vk.DestroyImageView(r.dev, s_p.views[i], nullptr);
        s_p.fbs[i] = VK_NULL_HANDLE;
        s_p.views[i] = VK_NULL_HANDLE;
    }
    if (s_p.pipe) vk.DestroyPipeline(r.dev, s_p.pipe, nullptr);
    if (s_p.rp) vk.DestroyRenderPass(r.dev, s_p.rp, nullptr);
    s_p.pipe = VK_NULL_HANDLE;
    s_p.rp = VK_NULL_HANDLE;
}

void vk_present_shutdown(void)
{
    VkRenderer& r = g_vkr;
    if (r.dev) {
        // Everything below may still be in use by submitted frames, so the device must be idle
        // first.
        vk.DeviceWaitIdle(r.dev);
        vk_present_release_swapchain();
        cpres_cache_free();
        for (OverlayStage& st : s_p.osd) destroy_stage(&st.buf, &st.mem);
        if (s_p.pl) vk.DestroyPipelineLayout(r.dev, s_p.pl, nullptr);
        if (s_p.pool) vk.DestroyDescriptorPool(r.dev, s_p.pool, nullptr);
        if (s_p.dsl) vk.DestroyDescriptorSetLayout(r.dev, s_p.dsl, nullptr);
        if (s_p.lin) vk.DestroySampler(r.dev, s_p.lin, nullptr);
        if (s_p.near) vk.DestroySampler(r.dev, s_p.near, nullptr);
        if (s_p.fs) vk.DestroyShaderModule(r.dev, s_p.fs, nullptr);
        if (s_p.vs) vk.DestroyShaderModule(r.dev, s_p.vs, nullptr);
    }
    // The chosen aspect outlives the reset. All else returns to zero, including failed, so the
    // present pass gets a new chance after a restart.
    const int num = s_p.aspect_num, den = s_p.aspect_den;
    s_p = {};
    s_p.aspect_num = num;
    s_p.aspect_den = den;
}

int vk_present_pass_failed(void) { return s_p.failed; }

// Makes the next pp_ready call fail, which puts all frames on the blit path until
// vk_present_shutdown.
void vk_present_fail_next_pass(void) { s_p.fail_next = 1; }
