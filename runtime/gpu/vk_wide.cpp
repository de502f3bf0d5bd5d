// Wide surfaces: colour and depth-stencil images of W x 512 native pixels
// (times the scale) on the VRAM image's render pass, so that the batches'
// pipelines draw into them unchanged; alpha and stencil carry the mask bit
// as on the VRAM image.
#include "gpu/vk_wide.h"

#include <string.h>

#include <algorithm>

#include "gpu/vk_geo.h"
#include "gpu/vk_pipeline.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_tex.h"
#include "gpu/vk_transfer.h"

namespace {

// Pending primitives are drawn with the target, shift and padding in force at this moment, so
// callers run this before they change any of those.
void flush_both()
{
    vk_flush_tex_batch();
    vk_flush_geometry();
}

// Also copes with a slot that was only partly built, as surf_for leaves one on failure. The
// framebuffer goes before the image views it refers to, and the GPU must no longer be using the
// slot.
void free_slot(VkWideSlot& w)
{
    if (w.fb) vk.DestroyFramebuffer(g_vkr.dev, w.fb, nullptr);
    w.fb = VK_NULL_HANDLE;
    vk_destroy_image(&w.img);
    vk_destroy_image(&w.ds);
    w.base = -1;
}

// The surface of a key, created cleared in the first free slot; -1 when
// there is no width, no free slot or no memory.
int surf_for(int key)
{
    VkRenderer& r = g_vkr;
    if (r.wide_w <= 0 || !r.ready) return -1;
    const int found = vk_wide_find(key);
    if (found >= 0) return found;
    // A slot counts as taken by its colour image, not by its key.
    int i = 0;
    while (i < 4 && r.wide[i].img.image) i++;
    if (i == 4) return -1;
    VkWideSlot& w = r.wide[i];
    const uint32_t sw = (uint32_t)(r.wide_w * r.scale), sh = 512u * (uint32_t)r.scale;
    constexpr VkImageUsageFlags colour_use = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                             VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    bool ok = vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, sw, sh, colour_use, VK_IMAGE_ASPECT_COLOR_BIT, &w.img) &&
              vk_make_image(r.ds_format, sw, sh,
                            VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                            VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, &w.ds);
    // The framebuffer borrows the render pass of the VRAM image, so the views must keep its
    // attachment order: colour first, then depth-stencil.
    if (ok) {
        const VkImageView views[2] = {w.img.view, w.ds.view};
        VkFramebufferCreateInfo fi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fi.renderPass = r.rpass;
        fi.attachmentCount = 2;
        fi.pAttachments = views;
        fi.width = sw;
        fi.height = sh;
        fi.layers = 1;
        ok = vk.CreateFramebuffer(r.dev, &fi, nullptr, &w.fb) == VK_SUCCESS;
        // The handle is reset so that free_slot doesn't destroy a value left by the failed call.
        if (!ok) w.fb = VK_NULL_HANDLE;
    }
    // Without a command buffer the new images could not be cleared, so the slot is given up rather
    // than kept with undefined contents.
    VkCommandBuffer cb = ok ? vk_work_cb() : VK_NULL_HANDLE;
    if (!cb) {
        free_slot(w);
        return -1;
    }
    const VkImageSubresourceRange colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk_img_to(cb, w.img.image, &w.img.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkClearColorValue zero{};
    vk.CmdClearColorImage(cb, w.img.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &colour);
    vk_img_to(cb, w.img.image, &w.img.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    vk_clear_depth_stencil(cb, w.ds.image);
    // The clear helper gets the bare image and not its tracked layout, so the layout is noted by
    // hand here.
    w.ds.layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    r.work_pending = 1;
    // The key is entered last: a creation that failed leaves no slot answering to it.
    w.base = key;
    return i;
}

// Clears columns [x0, x1) (scaled pixels, up to two runs) over native rows
// y .. y + h - 1 of key's surface: colour and stencil from the word.
void clear_runs(int key, int y, int h, uint16_t word, const int (*runs)[2], int n)
{
    VkRenderer& r = g_vkr;
    // Primitives queued before the clear have to be drawn before it, or they would reappear on top
    // of the cleared area.
    flush_both();
    const int slot = surf_for(key);
    if (slot < 0) return;
    r.perf.wclr++;
    const int s = r.scale;
    // Rows are clipped to the surface, not wrapped: at scale 2, y = 500 and h = 20 give 1000 to
    // 1024 instead of 1040.
    const int top = std::max(y * s, 0), bottom = std::min((y + h) * s, 512 * s);
    if (top >= bottom) return;
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) return;
    VkWideSlot& w = r.wide[slot];
    vk_begin_pass(cb, &w.img, w.ds.image, w.fb, (uint32_t)r.wide_w);
    VkClearAttachment att[2]{};
    att[0].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    att[0].colorAttachment = 0;
    // stored as the uploads store it: a 5-bit value times 8
    const float k = 8.0f / 255.0f;
    // Example: word 0x7C1F has red 31, green 0 and blue 31, stored as bytes 248, 0, 248 with alpha
    // 0, since bit 15 is clear.
    att[0].clearValue.color = {{(float)(word & 31) * k, (float)((word >> 5) & 31) * k, (float)((word >> 10) & 31) * k,
                                (word & 0x8000) ? 1.0f : 0.0f}};
    att[1].aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
    // Stencil repeats bit 15 so that it agrees with alpha. The depth value has no effect, as only
    // the stencil aspect is named.
    att[1].clearValue.depthStencil = {0.0f, (word & 0x8000) ? 1u : 0u};
    VkClearRect rects[2]{};
    for (int i = 0; i < n; i++)
        rects[i] = {{{runs[i][0], top}, {(uint32_t)(runs[i][1] - runs[i][0]), (uint32_t)(bottom - top)}}, 0, 1};
    // Vulkan wants at least one rectangle here; n is 0 when the caller's sides select neither
    // margin.
    if (n) vk.CmdClearAttachments(cb, 2, att, (uint32_t)n, rects);
    vk.CmdEndRenderPass(cb);
    r.work_pending = 1;
}

} // namespace

// The image is tested along with the key, so a slot without a surface never matches, whatever its
// base holds.
int vk_wide_find(int key)
{
    const VkRenderer& r = g_vkr;
    if (r.wide_w < 1) return -1;
    for (int i = 0; i < 4; i++)
        if (r.wide[i].img.image && r.wide[i].base == key) return i;
    return -1;
}

void vk_wide_free_all(void)
{
    VkRenderer& r = g_vkr;
    bool any = false;
    for (const VkWideSlot& w : r.wide) any |= w.img.image != VK_NULL_HANDLE;
    // presented frames read surfaces too: the queue goes idle, not only
    // the recorded work
    if (any && r.dev) {
        vk_gpu_sync_internal();
        vk.QueueWaitIdle(r.queue);
    }
    for (VkWideSlot& w : r.wide) free_slot(w);
    // The current index would otherwise point at a freed slot.
    r.wide_cur = -1;
}

float vk_wide_half_width(void)
{
    // a power of two: clip coordinates map to pixels exactly, as on the
    // VRAM image, so that edges fall as they fall there
    int p = 1024;
    while (p < g_vkr.wide_w) p *= 2;
    // Example: a width of 426 gives 512, and a width of 1100 gives 1024.
    return (float)(p / 2);
}

// The target's key serves as its x origin in VRAM. With key 320, wide_off 53 and no view shift, x
// = 320 lands in column 53.
float vk_wide_shift(void)
{
    const VkRenderer& r = g_vkr;
    return (float)(r.view_shift + r.wide_off - r.wide_cur_base);
}

// After true the caller has an open render pass to end; after false nothing was recorded.
bool vk_wide_pass_begin(VkCommandBuffer cb)
{
    VkRenderer& r = g_vkr;
    if (r.wide_cur < 0 || !r.wide[r.wide_cur].img.image) return false;
    VkWideSlot& w = r.wide[r.wide_cur];
    r.perf.wide++;
    vk_begin_pass(cb, &w.img, w.ds.image, w.fb, (uint32_t)r.wide_w);
    const int s = r.scale;
    const VkViewport v{0.0f, 0.0f, 2.0f * vk_wide_half_width() * (float)s, 512.0f * (float)s, 0.0f, 1.0f};
    vk.CmdSetViewport(cb, 0, 1, &v);
    // the draw area limits the rows only: primitives reach into the margins
    const int y1 = std::max(r.da_y1, 0), y2 = std::min(r.da_y2, 511);
    const int cols = std::max(0, r.wide_w - r.view_pad_l - r.view_pad_r);
    // da_y2 is inclusive, hence the + 1. An inverted draw area or padding wider than the surface
    // gives an empty scissor, not a negative size.
    const VkRect2D sc{{r.view_pad_l * s, y1 * s}, {(uint32_t)(cols * s), (uint32_t)(std::max(0, y2 - y1 + 1) * s)}};
    vk.CmdSetScissor(cb, 0, 1, &sc);
    return true;
}

void vkb_wide_configure(int width, int offset)
{
    VkRenderer& r = g_vkr;
    if (!r.ready || (width == r.wide_w && offset == r.wide_off)) return;
    flush_both();
    if (width < 1) {
        vk_wide_free_all();
        r.wide_w = r.wide_off = 0;
        return;
    }
    // Surfaces are sized by the width, so a new width discards them all; a new offset alone keeps
    // them and their contents.
    if (width != r.wide_w) vk_wide_free_all();
    r.wide_w = width;
    r.wide_off = offset;
}

void vkb_wide_set_view(int on, int shift, int pad_left, int pad_right)
{
    VkRenderer& r = g_vkr;
    // While off, the other values count as zero, so repeated calls that differ only in those cause
    // no flush.
    const int en = on != 0;
    const int s = en ? shift : 0, l = en ? pad_left : 0, rt = en ? pad_right : 0;
    if (en == r.view_on && s == r.view_shift && l == r.view_pad_l && rt == r.view_pad_r) return;
    flush_both();
    r.view_on = en, r.view_shift = s, r.view_pad_l = l, r.view_pad_r = rt;
}

uint16_t* vkb_wide_set_target(int key)
{
    VkRenderer& r = g_vkr;
    if (!r.ready) {
        r.wide_cur = -1;
        return nullptr;
    }
    if (r.wide_cur < 0 || r.wide[r.wide_cur].base != key) {
        flush_both();
        // This may be -1 when no surface can be made; the second draw is then skipped, and the
        // next call tries again.
        r.wide_cur = surf_for(key);
    }
    r.wide_cur_base = key;
    return nullptr;
}

void vkb_wide_disable_target(void)
{
    VkRenderer& r = g_vkr;
    if (r.wide_cur < 0) return;
    // Flushed while the target is still current, or the queued primitives would miss their second
    // draw.
    flush_both();
    r.wide_cur = -1;
}

void vkb_wide_clear(int key, int y, int h, uint16_t colour)
{
    VkRenderer& r = g_vkr;
    if (!r.ready || r.wide_w <= 0) return;
    const int runs[1][2] = {{0, r.wide_w * r.scale}};
    clear_runs(key, y, h, colour, runs, 1);
}

void vkb_wide_clear_margins(int key, int y, int h, uint16_t colour, int sides)
{
    VkRenderer& r = g_vkr;
    if (!r.ready || r.wide_w <= 0 || r.wide_off <= 0) return;
    const int m = r.wide_off * r.scale, g = r.wide_w * r.scale;
    // Margins that meet or overlap leave no middle part, and nothing is cleared. Otherwise, with
    // width 426, offset 53 and scale 2, the runs are [0, 106) and [746, 852).
    if (2 * m >= g) return;
    int runs[2][2], n = 0;
    if (sides & 1) runs[n][0] = 0, runs[n++][1] = m;
    if (sides & 2) runs[n][0] = g - m, runs[n++][1] = g;
    clear_runs(key, y, h, colour, runs, n);
}

// Returns the number of scaled pixels written, or 0 when there is nothing to show. It only looks
// the key up, so asking for an unknown one creates no surface.
int vkb_render_wide_display(uint32_t* dst, int stride_bytes, int key, int y, int h)
{
    VkRenderer& r = g_vkr;
    if (!r.ready || r.wide_w <= 0 || !dst) return 0;
    const int slot = vk_wide_find(key);
    if (slot < 0) return 0;
    // Uploads come first because the pending batches may sample texels that are still queued.
    vk_flush_cpu_upload();
    flush_both();
    const int s = r.scale;
    const int top = std::max(y * s, 0), rows = std::min(h * s, 512 * s - top), W = r.wide_w * s;
    if (rows <= 0) return 0;
    VkBuffer b = VK_NULL_HANDLE;
    VkDeviceMemory m = VK_NULL_HANDLE;
    void* p = nullptr;
    if (!vk_make_staging((VkDeviceSize)W * 4 * rows, &b, &m, &p)) return 0;
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) {
        vk_staging_release(b, m);
        return 0;
    }
    VkWideSlot& w = r.wide[slot];
    vk_img_to(cb, w.img.image, &w.img.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageOffset = {0, top, 0};
    c.imageExtent = {(uint32_t)W, (uint32_t)rows, 1};
    vk.CmdCopyImageToBuffer(cb, w.img.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b, 1, &c);
    vk_img_to(cb, w.img.image, &w.img.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    r.work_pending = 1;
    // The staging memory holds the pixels only once the GPU has finished the copy.
    vk_gpu_sync_internal();
    const uint8_t* px = static_cast<const uint8_t*>(p);
    for (int row = 0; row < rows; row++) {
        // The stride is in bytes and may exceed the W * 4 bytes written to each row.
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + (ptrdiff_t)row * stride_bytes);
        for (int x = 0; x < W; x++) {
            const uint8_t* q = px + ((size_t)row * W + x) * 4;
            // stored as 5-bit values times 8: widened as the display is
            const auto wide8 = [](uint8_t v) { return (uint32_t)((v & 0xF8) | (v >> 5)); };
            // Example: 248 widens to 255 and 128 to 132. Alpha is forced opaque, so the mask bit
            // held there doesn't reach the output.
            out[x] = 0xFF000000u | wide8(q[0]) << 16 | wide8(q[1]) << 8 | wide8(q[2]);
        }
    }
    vk_staging_release(b, m);
    return W * rows;
}
