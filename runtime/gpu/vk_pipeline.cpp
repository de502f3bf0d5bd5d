// Graphics pipelines created on first use and kept until shut-down, and
// what every pass over the VRAM image does at its start and end.
#include "gpu/vk_pipeline.h"

#include <algorithm>

#include "gpu/vk_resources.h"

namespace {

// Fills both shader stages and the layout for one kind. It returns false with st untouched when a
// module is null, so the caller must not use st then.
bool stages_of(int kind, VkPipelineShaderStageCreateInfo st[2], VkPipelineLayout* layout)
{
    VkShaderModule v = VK_NULL_HANDLE, f = VK_NULL_HANDLE;
    if (kind == VK_KIND_GEO) {
        v = g_vkr.mod_geo_v;
        f = g_vkr.mod_geo_f;
        *layout = g_vkr.pl_geo;
    } else if (kind == VK_KIND_TEX) {
        v = g_vkr.mod_tex_v;
        f = g_vkr.mod_tex_f;
        *layout = g_vkr.pl_tex;
    } else if (kind == VK_KIND_BLIT) {
        v = g_vkr.mod_blit_v;
        f = g_vkr.mod_blit_f;
        *layout = g_vkr.pl_blit;
    }
    // An unknown kind leaves both handles null and so ends here too, like a kind whose modules
    // were not made.
    if (!v || !f) return false;
    for (int i = 0; i < 2; i++) {
        st[i] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        st[i].stage = i ? VK_SHADER_STAGE_FRAGMENT_BIT : VK_SHADER_STAGE_VERTEX_BIT;
        st[i].module = i ? f : v;
        st[i].pName = "main";
    }
    return true;
}

} // namespace

// Vertices half a scaled pixel up and left: pixel centres then fall on the
// native lattice, where the software back end samples, and ties on an edge
// go by the top-left rule, as its edge walk does.
float vk_sample_bias(void) { return 0.5f / (float)g_vkr.scale; }

// Looks the combination up in g_vkr.pipe_cache and builds it on a miss. A failed build leaves the
// slot null, so the next call with the same arguments tries again and reports again. The handle
// belongs to the cache; callers must not destroy it.
VkPipeline vk_get_pipeline(int kind, int blend, int stencil, int colour_off)
{
    // These ranges must stay in step with vk_pipe_index and the size of pipe_cache, because the
    // index is used below without another check.
    if (kind < 0 || kind > 2 || blend < 0 || blend > 9 || stencil < 0 || stencil > 2 || !g_vkr.dev)
        return VK_NULL_HANDLE;
    // A reference, so that the creation call at the end writes the new handle straight into the
    // cache.
    VkPipeline& slot = g_vkr.pipe_cache[vk_pipe_index(kind, blend, stencil, colour_off)];
    if (slot) return slot;
    VkPipelineShaderStageCreateInfo st[2];
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (!stages_of(kind, st, &layout)) {
        vk_say("graphics pipeline create failed");
        return VK_NULL_HANDLE;
    }
    const VkVertexInputBindingDescription geo_bind{0, VK_GEO_VERTEX_BYTES, VK_VERTEX_INPUT_RATE_VERTEX};
    // Offsets are packed in the order the vertex is written: the last attribute starts at byte 56
    // and ends at 64. A change to the vertex must be made here and in the shader inputs as well.
    const VkVertexInputAttributeDescription geo_attr[5] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, 0},       {1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 8},
        {2, 0, VK_FORMAT_R32G32B32A32_SINT, 24},  {3, 0, VK_FORMAT_R32G32B32A32_SINT, 40},
        {4, 0, VK_FORMAT_R32G32_SINT, 56}};
    const VkVertexInputBindingDescription tex_bind{0, VK_TEX_VERTEX_BYTES, VK_VERTEX_INPUT_RATE_VERTEX};
    // Packed in the same way: the last attribute starts at byte 92 and takes 16 bytes, so the
    // attributes end at 108.
    const VkVertexInputAttributeDescription tex_attr[11] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, 0},        {1, 0, VK_FORMAT_R32G32_SFLOAT, 8},
        {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 16}, {3, 0, VK_FORMAT_R32G32_SFLOAT, 32},
        {4, 0, VK_FORMAT_R32G32_SFLOAT, 40},       {5, 0, VK_FORMAT_R32_SFLOAT, 48},
        {6, 0, VK_FORMAT_R32_SFLOAT, 52},          {7, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 56},
        {8, 0, VK_FORMAT_R32_SFLOAT, 72},          {9, 0, VK_FORMAT_R32G32B32A32_SINT, 76},
        {10, 0, VK_FORMAT_R32G32B32A32_SINT, 92}};
    // The blit kind keeps this structure empty: its vertex shader is fed nothing from a vertex
    // buffer.
    VkPipelineVertexInputStateCreateInfo vin{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (kind == VK_KIND_GEO) {
        vin.vertexBindingDescriptionCount = 1;
        vin.pVertexBindingDescriptions = &geo_bind;
        vin.vertexAttributeDescriptionCount = 5;
        vin.pVertexAttributeDescriptions = geo_attr;
    } else if (kind == VK_KIND_TEX) {
        vin.vertexBindingDescriptionCount = 1;
        vin.pVertexBindingDescriptions = &tex_bind;
        vin.vertexAttributeDescriptionCount = 11;
        vin.pVertexAttributeDescriptions = tex_attr;
    }
    VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here; the rectangles are dynamic state, set by vk_set_vp_scissor.
    vp.viewportCount = vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    // Triangles arrive in either winding, so none may be culled, and front and back get the same
    // stencil state below.
    rs.cullMode = VK_CULL_MODE_NONE;
    rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // The test stays enabled in all three modes; what it compares and writes comes from
    // vk_stencil_state alone.
    ds.stencilTestEnable = VK_TRUE;
    ds.front = ds.back = vk_stencil_state(stencil);
    VkPipelineColorBlendStateCreateInfo cbs{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // The blend constants are handed over to be set here because they are not in the dynamic list:
    // they become part of the pipeline.
    const VkPipelineColorBlendAttachmentState att = vk_blend_state(blend, colour_off, cbs.blendConstants);
    cbs.attachmentCount = 1;
    cbs.pAttachments = &att;
    // A command buffer must set all three before it draws. vk_set_vp_scissor covers the first two;
    // the stencil reference is left to the drawing code.
    const VkDynamicState dyn[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                   VK_DYNAMIC_STATE_STENCIL_REFERENCE};
    VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dy.dynamicStateCount = 3;
    dy.pDynamicStates = dyn;
    VkGraphicsPipelineCreateInfo ci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    ci.stageCount = 2;
    ci.pStages = st;
    ci.pVertexInputState = &vin;
    ci.pInputAssemblyState = &ia;
    ci.pViewportState = &vp;
    ci.pRasterizationState = &rs;
    ci.pMultisampleState = &ms;
    ci.pDepthStencilState = &ds;
    ci.pColorBlendState = &cbs;
    ci.pDynamicState = &dy;
    ci.layout = layout;
    // The same render pass that vk_begin_pass begins, so these pipelines fit each pass started
    // there.
    ci.renderPass = g_vkr.rpass;
    if (vk.CreateGraphicsPipelines(g_vkr.dev, VK_NULL_HANDLE, 1, &ci, nullptr, &slot) != VK_SUCCESS) {
        slot = VK_NULL_HANDLE;
        vk_say("graphics pipeline create failed");
    }
    return slot;
}

// Destroys what the cache holds and nulls each slot, so later requests build anew. The GPU must
// have finished with the pipelines before this is called. Without a device the handles are just
// dropped.
void vk_pipeline_cache_clear(void)
{
    for (VkPipeline& p : g_vkr.pipe_cache) {
        if (p && g_vkr.dev) vk.DestroyPipeline(g_vkr.dev, p, nullptr);
        p = VK_NULL_HANDLE;
    }
}

void vk_set_vp_scissor(VkCommandBuffer cb)
{
    const float s = (float)g_vkr.scale;
    // At scale 2 this is 2048 by 1024 pixels. The draw area does not move the viewport; it only
    // cuts through the scissor.
    const VkViewport v{0.0f, 0.0f, 1024.0f * s, 512.0f * s, 0.0f, 1.0f};
    vk.CmdSetViewport(cb, 0, 1, &v);
    const VkRect2D sc = vk_area_scissor(g_vkr.da_x1, g_vkr.da_y1, g_vkr.da_x2, g_vkr.da_y2, g_vkr.scale);
    vk.CmdSetScissor(cb, 0, 1, &sc);
}

// Both barriers have to be recorded before the render pass begins. The colour image's layout is
// tracked in its VkImageSet, but the depth-stencil image has no tracked layout here and must
// already be in the attachment layout.
void vk_begin_pass(VkCommandBuffer cb, VkImageSet* colour, VkImage ds, VkFramebuffer fb, uint32_t width)
{
    VkRenderer& r = g_vkr;
    vk_img_to(cb, colour->image, &colour->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    VkImageMemoryBarrier b[2]{};
    for (auto& x : b) {
        x.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        x.srcQueueFamilyIndex = x.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    }
    // Makes the stencil values written by an earlier pass visible to the tests of this one; the
    // layout stays as it is.
    b[0].srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    b[0].dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    b[0].oldLayout = b[0].newLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    b[0].image = ds;
    b[0].subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, 0, 1, 0, 1};
    vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                          VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT, 0, 0,
                          nullptr, 0, nullptr, 1, &b[0]);
    // Blending reads the destination, so earlier colour writes must be visible even when the image
    // was already in the attachment layout and needed no transition.
    b[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    b[1].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    b[1].oldLayout = b[1].newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    b[1].image = colour->image;
    b[1].subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                          VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr, 1, &b[1]);
    VkRenderPassBeginInfo bi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    bi.renderPass = r.rpass;
    bi.framebuffer = fb;
    // Width is in native pixels: 1024 at scale 2 gives an area of 2048 by 1024, which the
    // framebuffer must be able to hold.
    bi.renderArea = {{0, 0}, {width * (uint32_t)r.scale, 512u * (uint32_t)r.scale}};
    vk.CmdBeginRenderPass(cb, &bi, VK_SUBPASS_CONTENTS_INLINE);
}

void vk_begin_geo_pass(VkCommandBuffer cb) { vk_begin_pass(cb, &g_vkr.vram, g_vkr.ds.image, g_vkr.fbo, 1024); }

void vk_end_geo_pass(VkCommandBuffer cb)
{
    vk.CmdEndRenderPass(cb);
    // Transfer source is the layout the VRAM image rests in between passes;
    // vk_renderer_present_vram puts it back there after sampling too.
    vk_img_to(cb, g_vkr.vram.image, &g_vkr.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    g_vkr.work_pending = 1;
}
