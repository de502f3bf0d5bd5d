// Render targets, pipeline objects, the work command buffer, the layout
// tracker, the staging cache and the synchronisation point of the Vulkan
// back end.
#include "gpu/vk_resources.h"
#include "gpu/vk_wide.h"

#include <string.h>

#include <chrono>

#include "gpu/vk_pipeline.h"
#include "gpu/vk_shaders.h"
#include "gpu/vk_transfer.h"

namespace {

// Builds and tears down the renderer's images, descriptors, layouts and buffers, and keeps the one
// open command buffer that GPU work is recorded into. vk_create_render_targets makes the objects
// in dependency order; vk_destroy_render_targets also copes with a half-built set, because null
// handles are skipped. Recorders get the command buffer from vk_work_cb, change colour image
// layouts with vk_img_to and hand staging buffers back through vk_release_after_sync.
// vk_gpu_sync_internal submits the recorded work, waits when work_pending is set, then recycles
// staging buffers, blit sets and vertex space. The shared state in g_vkr is used without a lock
// here, so calls must not overlap.
constexpr VkImageUsageFlags kRawUsage =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
    VK_IMAGE_USAGE_STORAGE_BIT;

// Command buffers submitted since the last wait; freed by the next one.
constexpr int kSubmitted = 64;
// Kept until a queue wait, because a command buffer may not be freed while the GPU can still be
// executing it.
VkCommandBuffer s_submitted[kSubmitted];
int s_submitted_n;

// One side of an image barrier: the pipeline stages involved and the kind of memory access made
// there.
struct StageAccess {
    VkPipelineStageFlags stage;
    VkAccessFlags access;
};

// Derives a barrier side from a layout, so vk_img_to needs just the old and the new layout and
// callers need not describe their accesses.
StageAccess stage_of(uint32_t layout)
{
    switch (layout) {
    case VK_IMAGE_LAYOUT_GENERAL:
        return {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        // All stages, because sampled images are read by fragment shaders through dsl_tex and
        // dsl_blit and by the compute shader through dsl_pack.
        return {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_SHADER_READ_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT};
    default: // undefined and the depth-stencil layouts
        return {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0};
    }
}

// Returns false so that a caller can report and leave in one statement; in functions returning int
// the result becomes 0.
bool fail(const char* text)
{
    vk_say(text);
    return false;
}

// Skips a null handle or an entry point that is null, and nulls the handle afterwards, so teardown
// works on half-built state and can be repeated.
template <typename T>
void destroy(T& handle, void (*fn)(VkDevice, T, const VkAllocationCallbacks*))
{
    if (handle && fn) fn(g_vkr.dev, handle, nullptr);
    handle = VK_NULL_HANDLE;
}

void free_memory(VkDeviceMemory& m)
{
    if (m) vk.FreeMemory(g_vkr.dev, m, nullptr);
    m = VK_NULL_HANDLE;
}

// The view refers to the image and the image to its memory, so they go in that order. The layout
// returns to undefined so that an image made again in this set starts with a correct tracker.
void destroy_image_set(VkImageSet& s)
{
    destroy(s.view, vk.DestroyImageView);
    destroy(s.image, vk.DestroyImage);
    free_memory(s.memory);
    s.layout = VK_IMAGE_LAYOUT_UNDEFINED;
}

// The image needs transfer-destination usage. Both layout changes go through the tracker, so
// s.layout ends up equal to after.
void clear_colour(VkCommandBuffer cb, VkImageSet& s, VkImageLayout after)
{
    vk_img_to(cb, s.image, &s.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkClearColorValue zero{};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdClearColorImage(cb, s.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    vk_img_to(cb, s.image, &s.layout, after);
}

} // namespace

// Writes its own barriers because vk_img_to covers the colour aspect alone. Just the image handle
// is passed in, so the caller has to update its tracked layout to the depth-stencil attachment
// layout.
void vk_clear_depth_stencil(VkCommandBuffer cb, VkImage image)
{
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, 0, 1, 0, 1};
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = 0;
    b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // Naming undefined as the old layout works whatever layout the image was in, and allows its
    // contents to be discarded, which the full clear replaces anyway.
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = range;
    vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                          nullptr, 1, &b);
    const VkClearDepthStencilValue v{0.0f, 0};
    vk.CmdClearDepthStencilImage(cb, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &v, 1, &range);
    // The same barrier struct is reused the other way round: the clear's write must be finished
    // before depth and stencil tests touch the image.
    b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.newLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT, 0, 0,
                          nullptr, 0, nullptr, 1, &b);
}

namespace {

// Asks about optimal tiling because vk_make_image creates its images with it; linear tiling may
// support other uses.
bool attachable(VkFormat f)
{
    VkFormatProperties p{};
    vk.GetPhysicalDeviceFormatProperties(g_vkr.phys, f, &p);
    return (p.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0;
}

// Makes the render pass, the framebuffer over vram and ds, and the shared sampler. Both views and
// ds_format must be set before the call.
bool make_render_pass()
{
    VkAttachmentDescription a[2]{};
    a[0].format = VK_FORMAT_R8G8B8A8_UNORM;
    a[0].samples = VK_SAMPLE_COUNT_1_BIT;
    // Load and store keep the existing VRAM pixels: a pass may draw a small area, and the rest of
    // the image must survive it.
    a[0].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    a[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    a[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Initial and final layouts are equal, so the pass performs no layout change, and the image
    // has to be in this layout before the pass begins.
    a[0].initialLayout = a[0].finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    a[1].format = g_vkr.ds_format;
    a[1].samples = VK_SAMPLE_COUNT_1_BIT;
    // Depth values are not carried from one pass to the next, while the stencil plane is loaded
    // and stored, so its contents persist between passes.
    a[1].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    a[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    a[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
    a[1].initialLayout = a[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    const VkAttachmentReference col{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference dsr{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription sub{};
    sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    sub.colorAttachmentCount = 1;
    sub.pColorAttachments = &col;
    sub.pDepthStencilAttachment = &dsr;
    VkRenderPassCreateInfo ci{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    ci.attachmentCount = 2;
    ci.pAttachments = a;
    ci.subpassCount = 1;
    ci.pSubpasses = &sub;
    if (vk.CreateRenderPass(g_vkr.dev, &ci, nullptr, &g_vkr.rpass) != VK_SUCCESS) return fail("render pass failed");
    // The order must match the attachment descriptions: colour at 0, depth-stencil at 1.
    const VkImageView views[2] = {g_vkr.vram.view, g_vkr.ds.view};
    VkFramebufferCreateInfo fi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fi.renderPass = g_vkr.rpass;
    fi.attachmentCount = 2;
    fi.pAttachments = views;
    // At scale 4 this gives 4096 x 2048, the same size as the ds image.
    fi.width = 1024u * (uint32_t)g_vkr.scale;
    fi.height = 512u * (uint32_t)g_vkr.scale;
    fi.layers = 1;
    if (vk.CreateFramebuffer(g_vkr.dev, &fi, nullptr, &g_vkr.fbo) != VK_SUCCESS) return fail("framebuffer failed");
    VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // Nearest filtering is needed for the raw image, whose integer format cannot be filtered
    // linearly.
    si.magFilter = si.minFilter = VK_FILTER_NEAREST;
    si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    si.maxLod = 0.0f;
    if (vk.CreateSampler(g_vkr.dev, &si, nullptr, &g_vkr.samp) != VK_SUCCESS) return fail("sampler failed");
    return true;
}

bool make_dsl(const VkDescriptorSetLayoutBinding* b, uint32_t n, VkDescriptorSetLayout* out, const char* what)
{
    VkDescriptorSetLayoutCreateInfo ci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    ci.bindingCount = n;
    ci.pBindings = b;
    if (vk.CreateDescriptorSetLayout(g_vkr.dev, &ci, nullptr, out) != VK_SUCCESS) return fail(what);
    return true;
}

// Creates the set layouts, the pool and the sets. ds_tex and ds_pack are written once, here, and
// refer to the current raw and vram views, so replacing either view means writing them again. The
// blit ring is left unwritten until vk_next_blit_set points a set at an image.
bool make_descriptors()
{
    const VkDescriptorSetLayoutBinding frag{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                            VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    const VkDescriptorSetLayoutBinding pack[2] = {
        {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
    if (!make_dsl(&frag, 1, &g_vkr.dsl_tex, "dsl tex") || !make_dsl(&frag, 1, &g_vkr.dsl_blit, "dsl blit") ||
        !make_dsl(pack, 2, &g_vkr.dsl_pack, "dsl pack"))
        return false;
    // Sampler descriptors are needed once in ds_tex, once in ds_pack and once per ring set; the
    // storage image belongs to ds_pack. The pool has no flag for freeing single sets, so they live
    // as long as it does.
    const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2 + VK_BLIT_SETS},
                                           {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1}};
    VkDescriptorPoolCreateInfo pi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pi.maxSets = 2 + VK_BLIT_SETS;
    pi.poolSizeCount = 2;
    pi.pPoolSizes = sizes;
    if (vk.CreateDescriptorPool(g_vkr.dev, &pi, nullptr, &g_vkr.dpool) != VK_SUCCESS) return fail("desc pool");
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = g_vkr.dpool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &g_vkr.dsl_tex;
    if (vk.AllocateDescriptorSets(g_vkr.dev, &ai, &g_vkr.ds_tex) != VK_SUCCESS) return fail("desc set alloc");
    ai.pSetLayouts = &g_vkr.dsl_pack;
    if (vk.AllocateDescriptorSets(g_vkr.dev, &ai, &g_vkr.ds_pack) != VK_SUCCESS) return fail("desc set alloc");
    // Allocation expects one layout per set, so the same layout is repeated for the whole ring.
    VkDescriptorSetLayout ring[VK_BLIT_SETS];
    for (auto& l : ring) l = g_vkr.dsl_blit;
    ai.descriptorSetCount = VK_BLIT_SETS;
    ai.pSetLayouts = ring;
    if (vk.AllocateDescriptorSets(g_vkr.dev, &ai, g_vkr.ds_blit_ring) != VK_SUCCESS) return fail("blit set alloc");
    // The layouts named here must hold when the sets are used: raw is shader-read-only for ds_tex
    // but GENERAL for ds_pack, so it needs a vk_img_to between the two uses.
    const VkDescriptorImageInfo raw_s{g_vkr.samp, g_vkr.raw.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkDescriptorImageInfo vram_s{g_vkr.samp, g_vkr.vram.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkDescriptorImageInfo raw_st{VK_NULL_HANDLE, g_vkr.raw.view, VK_IMAGE_LAYOUT_GENERAL};
    VkWriteDescriptorSet w[3]{};
    for (auto& x : w) {
        x.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        x.descriptorCount = 1;
        x.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    }
    w[0].dstSet = g_vkr.ds_tex;
    w[0].pImageInfo = &raw_s;
    w[1].dstSet = g_vkr.ds_pack;
    w[1].pImageInfo = &vram_s;
    w[2].dstSet = g_vkr.ds_pack;
    w[2].dstBinding = 1;
    w[2].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    w[2].pImageInfo = &raw_st;
    vk.UpdateDescriptorSets(g_vkr.dev, 3, w, 0, nullptr);
    return true;
}

// push is a byte count from offset 0 and must be a multiple of 4. A null set gives a layout
// without descriptor sets. Push constant commands must later name the same stages.
bool make_layout(const VkDescriptorSetLayout* set, uint32_t push, VkShaderStageFlags stages, VkPipelineLayout* out,
                 const char* what)
{
    const VkPushConstantRange range{stages, 0, push};
    VkPipelineLayoutCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    ci.setLayoutCount = set ? 1 : 0;
    ci.pSetLayouts = set;
    ci.pushConstantRangeCount = 1;
    ci.pPushConstantRanges = &range;
    if (vk.CreatePipelineLayout(g_vkr.dev, &ci, nullptr, out) != VK_SUCCESS) return fail(what);
    return true;
}

// codeSize counts bytes although pCode points at 32-bit words. Returns null on failure and leaves
// the message to the caller.
VkShaderModule module_of(const VkShaderCode& code)
{
    VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    ci.codeSize = code.bytes;
    ci.pCode = code.words;
    VkShaderModule m = VK_NULL_HANDLE;
    if (vk.CreateShaderModule(g_vkr.dev, &ci, nullptr, &m) != VK_SUCCESS) return VK_NULL_HANDLE;
    return m;
}

bool make_pipelines()
{
    constexpr VkShaderStageFlags vf = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    // The largest block is 48 bytes, within the 128 bytes of push constants that Vulkan
    // guarantees.
    if (!make_layout(nullptr, 12, VK_SHADER_STAGE_VERTEX_BIT, &g_vkr.pl_geo, "pl geo") ||
        !make_layout(&g_vkr.dsl_tex, 48, vf, &g_vkr.pl_tex, "pl tex") ||
        !make_layout(&g_vkr.dsl_blit, 48, vf, &g_vkr.pl_blit, "pl blit") ||
        !make_layout(&g_vkr.dsl_pack, 12, VK_SHADER_STAGE_COMPUTE_BIT, &g_vkr.pl_pack, "pl pack"))
        return false;
    // All six results are stored before the check, so when one fails the others are still found
    // and destroyed at teardown.
    g_vkr.mod_geo_v = module_of(vk_spv_geo_vert());
    g_vkr.mod_geo_f = module_of(vk_spv_geo_frag());
    g_vkr.mod_tex_v = module_of(vk_spv_geo_tex_vert());
    g_vkr.mod_tex_f = module_of(vk_spv_geo_tex_frag());
    g_vkr.mod_blit_v = module_of(vk_spv_blit_vert());
    g_vkr.mod_blit_f = module_of(vk_spv_blit_frag());
    if (!g_vkr.mod_geo_v || !g_vkr.mod_geo_f || !g_vkr.mod_tex_v || !g_vkr.mod_tex_f || !g_vkr.mod_blit_v ||
        !g_vkr.mod_blit_f)
        return fail("shader module failed");
    VkShaderModule pack = module_of(vk_spv_pack_comp());
    if (!pack) return fail("pack module failed");
    VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = pack;
    ci.stage.pName = "main";
    ci.layout = g_vkr.pl_pack;
    const VkResult r = vk.CreateComputePipelines(g_vkr.dev, VK_NULL_HANDLE, 1, &ci, nullptr, &g_vkr.pipe_pack);
    // A compute pipeline does not need its module once created, so the module goes whether or not
    // the creation worked. The graphics modules above stay in g_vkr instead.
    vk.DestroyShaderModule(g_vkr.dev, pack, nullptr);
    if (r != VK_SUCCESS) {
        g_vkr.pipe_pack = VK_NULL_HANDLE;
        return fail("pack pipeline failed");
    }
    return true;
}

// mapped is tested but not dereferenced, so a caller that lacks the pointer can pass any non-null
// value to ask for the unmap. The handles arrive by value, so the caller has to clear its own
// copies.
void unmap_destroy(VkBuffer b, VkDeviceMemory m, void* mapped)
{
    if (mapped) vk.UnmapMemory(g_vkr.dev, m);
    if (b) vk.DestroyBuffer(g_vkr.dev, b, nullptr);
    if (m) vk.FreeMemory(g_vkr.dev, m, nullptr);
}

// Empty entries hold a null buffer, so a null b would match the first of them; callers therefore
// test the buffer as well as the index.
int cached_index(VkBuffer b)
{
    for (int i = 0; i < VK_STAGING_ENTRIES; i++)
        if (g_vkr.staging[i].buffer == b) return i;
    return -1;
}

} // namespace

// Takes the first memory type that bits allows and that has all the flags; extra flags do not
// matter. With bits = 6, type 0 is skipped and types 1 and 2 are tried in turn. UINT32_MAX means
// no match and must be tested before allocating.
uint32_t vk_find_memory(uint32_t bits, VkMemoryPropertyFlags flags)
{
    for (uint32_t i = 0; i < g_vkr.memprops.memoryTypeCount; i++)
        if ((bits & (1u << i)) && (g_vkr.memprops.memoryTypes[i].propertyFlags & flags) == flags) return i;
    return UINT32_MAX;
}

void vk_destroy_image(VkImageSet* s) { destroy_image_set(*s); }

// Makes a one-level 2D image in device-local memory, plus a view when aspect is non-zero. On
// failure it returns 0 and leaves what was made in out, with the failed handle nulled, for the
// caller to destroy. The handles in out are overwritten, so it must not hold live objects on
// entry.
int vk_make_image(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage, VkImageAspectFlags aspect,
                  VkImageSet* out)
{
    VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = format;
    ci.extent = {w, h, 1};
    ci.mipLevels = 1;
    ci.arrayLayers = 1;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = usage;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // The tracker has to agree with initialLayout, or the first vk_img_to would name a wrong old
    // layout.
    out->layout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vk.CreateImage(g_vkr.dev, &ci, nullptr, &out->image) != VK_SUCCESS) {
        out->image = VK_NULL_HANDLE;
        return fail("image create failed");
    }
    VkMemoryRequirements req{};
    vk.GetImageMemoryRequirements(g_vkr.dev, out->image, &req);
    const uint32_t type = vk_find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = type;
    if (type == UINT32_MAX || vk.AllocateMemory(g_vkr.dev, &ai, nullptr, &out->memory) != VK_SUCCESS) {
        out->memory = VK_NULL_HANDLE;
        return fail("image memory alloc failed");
    }
    vk.BindImageMemory(g_vkr.dev, out->image, out->memory, 0);
    // Without an aspect no view is wanted, and out->view keeps the value it had.
    if (!aspect) return 1;
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = out->image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = format;
    vi.subresourceRange = {aspect, 0, 1, 0, 1};
    if (vk.CreateImageView(g_vkr.dev, &vi, nullptr, &out->view) != VK_SUCCESS) {
        out->view = VK_NULL_HANDLE;
        return fail("image view failed");
    }
    return 1;
}

// Serves the two vertex buffers, which stay mapped until teardown. Coherent memory lets the GPU
// see CPU writes without explicit flushes. After a failure the handles already made stay in the
// caller's variables, where vk_destroy_render_targets finds them.
int vk_create_buffer_mapped(VkDeviceSize size, VkBuffer* buffer, VkDeviceMemory* memory, void** mapped)
{
    VkBufferCreateInfo ci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    ci.size = size;
    ci.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vk.CreateBuffer(g_vkr.dev, &ci, nullptr, buffer) != VK_SUCCESS) {
        *buffer = VK_NULL_HANDLE;
        return fail("vertex buffer failed");
    }
    VkMemoryRequirements req{};
    vk.GetBufferMemoryRequirements(g_vkr.dev, *buffer, &req);
    const uint32_t type = vk_find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                 VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = type;
    if (type == UINT32_MAX || vk.AllocateMemory(g_vkr.dev, &ai, nullptr, memory) != VK_SUCCESS) {
        *memory = VK_NULL_HANDLE;
        return fail("vertex buffer memory failed");
    }
    vk.BindBufferMemory(g_vkr.dev, *buffer, *memory, 0);
    if (vk.MapMemory(g_vkr.dev, *memory, 0, size, 0, mapped) != VK_SUCCESS) {
        *mapped = nullptr;
        return fail("vertex buffer memory failed");
    }
    return 1;
}

// Returns the open command buffer, beginning one if there is none, so work from several callers
// goes out in one submission in call order. Null without a device or pool, or when Vulkan refuses.
// Do not keep the handle across a call that may reach vk_gpu_sync_internal, which ends and submits
// it.
VkCommandBuffer vk_work_cb(void)
{
    // Counts requests, including those answered with the buffer that is already open.
    g_vkr.perf.oneshot++;
    if (g_vkr.work_cb) return g_vkr.work_cb;
    if (!g_vkr.dev || !g_vkr.work_pool) return VK_NULL_HANDLE;
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = g_vkr.work_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    if (vk.AllocateCommandBuffers(g_vkr.dev, &ai, &cb) != VK_SUCCESS) return VK_NULL_HANDLE;
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (vk.BeginCommandBuffer(cb, &bi) != VK_SUCCESS) {
        // g_vkr does not hold this buffer yet, so nothing else would free it.
        vk.FreeCommandBuffers(g_vkr.dev, g_vkr.work_pool, 1, &cb);
        return VK_NULL_HANDLE;
    }
    g_vkr.work_cb = cb;
    return cb;
}

// Updates *layout when the barrier is recorded, not when the GPU executes it, so the tracked value
// is right as long as commands are submitted in the order they were recorded.
void vk_img_to(VkCommandBuffer cb, VkImage image, uint32_t* layout, VkImageLayout target)
{
    // An unchanged layout records no barrier, so successive accesses in the same layout are not
    // ordered by this function.
    if (*layout == (uint32_t)target) return;
    const StageAccess from = stage_of(*layout), to = stage_of(target);
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = from.access;
    b.dstAccessMask = to.access;
    b.oldLayout = (VkImageLayout)*layout;
    b.newLayout = target;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdPipelineBarrier(cb, from.stage, to.stage, 0, 0, nullptr, 0, nullptr, 1, &b);
    *layout = (uint32_t)target;
}

// Hands out a mapped transfer buffer, from the cache if an entry fits and newly made otherwise. It
// goes back through vk_staging_release or vk_staging_destroy, or through vk_release_after_sync
// while recorded commands still use it. Returns 0 on failure with the outputs untouched.
int vk_make_staging(VkDeviceSize size, VkBuffer* buffer, VkDeviceMemory* memory, void** mapped)
{
    VkStagingSlot slots[VK_STAGING_ENTRIES];
    // An entry without a buffer is entered as size 0, whatever its size field says.
    for (int i = 0; i < VK_STAGING_ENTRIES; i++)
        slots[i] = {g_vkr.staging[i].buffer ? g_vkr.staging[i].size : 0, g_vkr.staging[i].in_use};
    const int hit = vk_staging_best_fit(slots, size);
    if (hit >= 0) {
        VkStagingEntry& e = g_vkr.staging[hit];
        e.in_use = 1;
        *buffer = e.buffer;
        *memory = e.memory;
        *mapped = e.mapped;
        return 1;
    }
    // Vulkan does not allow a buffer of size 0.
    if (!g_vkr.dev || size == 0) return 0;
    VkBufferCreateInfo ci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    ci.size = size;
    ci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer b = VK_NULL_HANDLE;
    VkDeviceMemory m = VK_NULL_HANDLE;
    void* p = nullptr;
    if (vk.CreateBuffer(g_vkr.dev, &ci, nullptr, &b) != VK_SUCCESS) return 0;
    VkMemoryRequirements req{};
    vk.GetBufferMemoryRequirements(g_vkr.dev, b, &req);
    const uint32_t type = vk_find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                 VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = type;
    if (type == UINT32_MAX || vk.AllocateMemory(g_vkr.dev, &ai, nullptr, &m) != VK_SUCCESS) {
        vk.DestroyBuffer(g_vkr.dev, b, nullptr);
        return 0;
    }
    if (vk.BindBufferMemory(g_vkr.dev, b, m, 0) != VK_SUCCESS || vk.MapMemory(g_vkr.dev, m, 0, size, 0, &p) != VK_SUCCESS) {
        // Neither failure leaves the memory mapped, so null is passed and no unmap is made.
        unmap_destroy(b, m, nullptr);
        return 0;
    }
    g_vkr.perf.alloc++;
    // Counts whole KiB, rounded down per buffer: 1536 bytes add 1.
    g_vkr.perf.alloc_kb += (uint32_t)(size / 1024);
    // The first empty entry adopts the buffer, already marked in use. When the cache is full the
    // buffer belongs to no entry, and vk_staging_release will destroy it instead of keeping it.
    for (VkStagingEntry& e : g_vkr.staging)
        if (!e.buffer) {
            e = {b, m, (uint64_t)size, p, 1};
            break;
        }
    *buffer = b;
    *memory = m;
    *mapped = p;
    return 1;
}

// A cached buffer returns to its entry still mapped. The GPU must have finished with it, since the
// next vk_make_staging may hand it out to be overwritten.
void vk_staging_release(VkBuffer buffer, VkDeviceMemory memory)
{
    const int i = cached_index(buffer);
    if (i >= 0 && buffer) {
        g_vkr.staging[i].in_use = 0;
        return;
    }
    // A buffer outside the cache was mapped by vk_make_staging but its pointer was not stored, so
    // a dummy non-null value requests the unmap.
    unmap_destroy(buffer, memory, buffer ? (void*)1 : nullptr);
}

// Frees even a cached buffer for good and empties its entry, which a later allocation can then
// fill.
void vk_staging_destroy(VkBuffer buffer, VkDeviceMemory memory)
{
    const int i = cached_index(buffer);
    if (i >= 0 && buffer) {
        unmap_destroy(buffer, memory, g_vkr.staging[i].mapped);
        g_vkr.staging[i] = VkStagingEntry{};
        return;
    }
    unmap_destroy(buffer, memory, buffer ? (void*)1 : nullptr);
}

// Puts off the release until the next vk_gpu_sync_internal, for buffers that recorded commands
// still use. A full list forces a sync first; that sets pending_n to 0 and keeps the index in
// range, but it also submits the open command buffer.
void vk_release_after_sync(VkBuffer buffer, VkDeviceMemory memory)
{
    if (g_vkr.pending_n >= VK_PENDING_RELEASES) vk_gpu_sync_internal();
    g_vkr.pending_buf[g_vkr.pending_n] = buffer;
    g_vkr.pending_mem[g_vkr.pending_n] = memory;
    g_vkr.pending_n++;
}

// Points the next set of the ring at view. A set must not be rewritten while recorded commands use
// it, so each one is given out once between syncs. A used-up ring syncs inside this call, so fetch
// the command buffer from vk_work_cb afterwards, not before.
VkDescriptorSet vk_next_blit_set(VkImageView view)
{
    if (!g_vkr.dev) return VK_NULL_HANDLE;
    if (g_vkr.ds_blit_idx >= VK_BLIT_SETS) vk_gpu_sync_internal();
    const VkDescriptorSet set = g_vkr.ds_blit_ring[g_vkr.ds_blit_idx++];
    const VkDescriptorImageInfo info{g_vkr.samp, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &info;
    vk.UpdateDescriptorSets(g_vkr.dev, 1, &w, 0, nullptr);
    return set;
}

// Submits the open command buffer, then waits for the queue if work_pending is set. The recycling
// at the end runs either way, so work_pending must be set while submitted commands still use
// staging buffers, blit sets or vertices.
void vk_gpu_sync_internal(void)
{
    g_vkr.perf.sync++;
    if (!g_vkr.dev) return;
    if (g_vkr.work_cb) {
        vk.EndCommandBuffer(g_vkr.work_cb);
        VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        si.commandBufferCount = 1;
        si.pCommandBuffers = &g_vkr.work_cb;
        // No fence is passed, because completion is found by waiting for the whole queue to go
        // idle.
        vk.QueueSubmit(g_vkr.queue, 1, &si, VK_NULL_HANDLE);
        g_vkr.perf.submit++;
        s_submitted[s_submitted_n++] = g_vkr.work_cb;
        g_vkr.work_cb = VK_NULL_HANDLE;
        // a command buffer is always freed before the list runs out
        if (s_submitted_n >= kSubmitted) g_vkr.work_pending = 1;
    }
    if (g_vkr.work_pending) {
        const auto t0 = std::chrono::steady_clock::now();
        vk.QueueWaitIdle(g_vkr.queue);
        g_vkr.perf.wait_us +=
            (uint32_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                .count();
        if (s_submitted_n) vk.FreeCommandBuffers(g_vkr.dev, g_vkr.work_pool, (uint32_t)s_submitted_n, s_submitted);
        s_submitted_n = 0;
        // A reset affects every command buffer in the pool; by now the submitted ones are freed
        // and work_cb is null, so no recording is lost.
        vk.ResetCommandPool(g_vkr.dev, g_vkr.work_pool, VK_COMMAND_POOL_RESET_RELEASE_RESOURCES_BIT);
        g_vkr.work_pending = 0;
    }
    for (int i = 0; i < g_vkr.pending_n; i++) vk_staging_release(g_vkr.pending_buf[i], g_vkr.pending_mem[i]);
    g_vkr.pending_n = 0;
    g_vkr.ds_blit_idx = 0;
    // Moves the vcount vertices at vbase to the front, so the buffer is used from the start again.
    // With vbase = 100 and vcount = 300, vertices 100..399 become 0..299; the ranges overlap,
    // hence memmove. vcount itself does not change.
    if (g_vkr.vcount && g_vkr.vbase && g_vkr.vmap) {
        char* p = static_cast<char*>(g_vkr.vmap);
        memmove(p, p + (size_t)g_vkr.vbase * VK_GEO_VERTEX_BYTES, (size_t)g_vkr.vcount * VK_GEO_VERTEX_BYTES);
    }
    g_vkr.vbase = 0;
    if (g_vkr.tcount && g_vkr.tbase && g_vkr.tmap) {
        char* p = static_cast<char*>(g_vkr.tmap);
        memmove(p, p + (size_t)g_vkr.tbase * VK_TEX_VERTEX_BYTES, (size_t)g_vkr.tcount * VK_TEX_VERTEX_BYTES);
    }
    g_vkr.tbase = 0;
}

// Expects the device, the work pool, scale and vram.image to exist already. It returns 0 at the
// first failure and undoes nothing; vk_destroy_render_targets clears up what was made.
int vk_create_render_targets(void)
{
    VkRenderer& r = g_vkr;
    const uint32_t sw = 1024u * (uint32_t)r.scale, sh = 512u * (uint32_t)r.scale;
    // The vram image exists at this point, so its view is made directly instead of through
    // vk_make_image, which would create a second image. The framebuffer and ds_pack both need this
    // view.
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = r.vram.image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = VK_FORMAT_R8G8B8A8_UNORM;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vk.CreateImageView(r.dev, &vi, nullptr, &r.vram.view) != VK_SUCCESS) {
        r.vram.view = VK_NULL_HANDLE;
        return fail("vram image view failed");
    }
    if (!vk_make_image(VK_FORMAT_R16_UINT, 1024, 512, kRawUsage, VK_IMAGE_ASPECT_COLOR_BIT, &r.raw)) return 0;
    // Vulkan requires support for at least one of these two formats as a depth-stencil attachment.
    // The choice comes before make_render_pass, which copies it into the attachment description.
    r.ds_format = vk_choose_ds_format(attachable(VK_FORMAT_D24_UNORM_S8_UINT), attachable(VK_FORMAT_D32_SFLOAT_S8_UINT));
    if (!vk_make_image(r.ds_format, sw, sh,
                       VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                       VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, &r.ds))
        return 0;
    r.ds_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    constexpr VkImageUsageFlags src_use = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // scratch has the scaled size while up keeps the native 1024 x 512. Neither is cleared here,
    // so both layouts are still undefined.
    if (!vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, sw, sh, src_use, VK_IMAGE_ASPECT_COLOR_BIT, &r.scratch) ||
        !vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, 1024, 512, src_use, VK_IMAGE_ASPECT_COLOR_BIT, &r.up))
        return 0;
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) return fail("work command buffer failed");
    clear_colour(cb, r.raw, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vk_clear_depth_stencil(cb, r.ds.image);
    // Set by hand, because the clear received just the image; ds_layout, not ds.layout, holds the
    // depth-stencil image's layout.
    r.ds_layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    // Makes the sync below wait for the clears, so they have finished before ready is set.
    r.work_pending = 1;
    // The order matters: the descriptors use the sampler from make_render_pass, and the pipeline
    // layouts use the set layouts from make_descriptors.
    if (!make_render_pass() || !make_descriptors() || !make_pipelines()) return 0;
    if (!vk_create_buffer_mapped((VkDeviceSize)VK_GEO_VERTICES * VK_GEO_VERTEX_BYTES, &r.vbuf, &r.vbuf_mem, &r.vmap) ||
        !vk_create_buffer_mapped((VkDeviceSize)VK_TEX_VERTICES * VK_TEX_VERTEX_BYTES, &r.tbuf, &r.tbuf_mem, &r.tmap))
        return 0;
    vk_gpu_sync_internal();
    r.ready = 1;
    vk_restage_whole_vram();
    return 1;
}

// Does not wait for the device itself, so the GPU must have finished with these objects before the
// call. Without a device it does nothing.
void vk_destroy_render_targets(void)
{
    VkRenderer& r = g_vkr;
    if (!r.dev) return;
    vk_wide_free_all();
    // Entries are destroyed even when marked in use, so no staging pointer from vk_make_staging
    // may be used after this.
    for (VkStagingEntry& e : r.staging)
        if (e.buffer) vk_staging_destroy(e.buffer, e.memory);
    vk_pipeline_cache_clear();
    destroy(r.pipe_pack, vk.DestroyPipeline);
    destroy(r.mod_geo_v, vk.DestroyShaderModule);
    destroy(r.mod_geo_f, vk.DestroyShaderModule);
    destroy(r.mod_tex_v, vk.DestroyShaderModule);
    destroy(r.mod_tex_f, vk.DestroyShaderModule);
    destroy(r.mod_blit_v, vk.DestroyShaderModule);
    destroy(r.mod_blit_f, vk.DestroyShaderModule);
    destroy(r.pl_geo, vk.DestroyPipelineLayout);
    destroy(r.pl_tex, vk.DestroyPipelineLayout);
    destroy(r.pl_blit, vk.DestroyPipelineLayout);
    destroy(r.pl_pack, vk.DestroyPipelineLayout);
    // Destroying the pool also frees ds_tex, ds_pack and the blit ring, which need no calls of
    // their own.
    destroy(r.dpool, vk.DestroyDescriptorPool);
    destroy(r.dsl_tex, vk.DestroyDescriptorSetLayout);
    destroy(r.dsl_pack, vk.DestroyDescriptorSetLayout);
    destroy(r.dsl_blit, vk.DestroyDescriptorSetLayout);
    destroy(r.samp, vk.DestroySampler);
    // The framebuffer refers to the vram and ds views, so it goes before the image sets below.
    destroy(r.fbo, vk.DestroyFramebuffer);
    destroy(r.rpass, vk.DestroyRenderPass);
    unmap_destroy(r.vbuf, r.vbuf_mem, r.vmap);
    unmap_destroy(r.tbuf, r.tbuf_mem, r.tmap);
    // unmap_destroy received copies; without these resets a second teardown would free the same
    // buffers again.
    r.vbuf = r.tbuf = VK_NULL_HANDLE;
    r.vbuf_mem = r.tbuf_mem = VK_NULL_HANDLE;
    r.vmap = r.tmap = nullptr;
    // vram's image and memory are released here too, although vk_create_render_targets made just
    // its view.
    destroy_image_set(r.vram);
    destroy_image_set(r.raw);
    destroy_image_set(r.ds);
    destroy_image_set(r.scratch);
    destroy_image_set(r.up);
    r.ready = 0;
}
