// Upload queue, uploads, pack, read-back, copies, fills and the CPU-side
// slots of the Vulkan back end.
#include "gpu/vk_transfer.h"

#include <string.h>

#include <algorithm>

#include "core/psx_state_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/sw_renderer.h"
#include "gpu/vk_geo.h"
#include "gpu/vk_pipeline.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_tex.h"

namespace {

// The 24-bit display's bookkeeping on a CPU write: a change of depth drops
// the queue (the other depth's uploads are of no use to the new one).
void depth24_note()
{
    const int d24 = gpu_display_is_depth24() ? 1 : 0;
    if (d24 && !g_vkr.depth24_skip_up) {
        g_vkr.upq.count = 0;
    } else if (!d24 && g_vkr.depth24_skip_up) {
        g_vkr.upq.count = 0;
        gpu_depth24_upload_span_reset();
    }
    g_vkr.depth24_skip_up = d24;
}

// A transfer that is a frame of a 24-bit movie on the display band.
bool movie_frame(int x, int y, int w, int h)
{
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int64_t bx = d.x & 1023, by = d.y & 511;
    const int64_t bw = std::max<int64_t>(8, ((int64_t)d.width * 3 + 1) / 2);
    const int64_t bh = std::max<int64_t>(1, d.visible_height);
    const int64_t xx = x & 1023, yy = y & 511;
    if (w <= 256 && h <= 256) return false;
    if (!(bx < xx + w && xx < bx + bw && by < yy + h && yy < by + bh)) return false;
    const bool band_sized = h >= bh - 8 && h <= bh + 16 && (int64_t)w * 4 >= bw * 3;
    return band_sized || (int64_t)w * h >= bw * bh / 2;
}

bool full_vram(int w, int h) { return w >= 1024 && h >= 512; }

void push(VkCommandBuffer cb, const VkBlitPush& p)
{
    vk.CmdPushConstants(cb, g_vkr.pl_blit, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof p, &p);
}

void draw_blit(VkCommandBuffer cb, VkPipeline pipe, VkBlitPush p, int pass, uint32_t ref)
{
    p.pass = pass;
    vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe);
    vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, ref);
    push(cb, p);
    vk.CmdDraw(cb, 6, 1, 0, 0);
}

void full_viewport(VkCommandBuffer cb)
{
    const float s = (float)g_vkr.scale;
    const VkViewport v{0.0f, 0.0f, 1024.0f * s, 512.0f * s, 0.0f, 1.0f};
    vk.CmdSetViewport(cb, 0, 1, &v);
}

// A pass over the whole VRAM image drawing from the blit set's source.
void begin_blit_pass(VkCommandBuffer cb, VkDescriptorSet set)
{
    vk_begin_geo_pass(cb);
    full_viewport(cb);
    vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, g_vkr.pl_blit, 0, 1, &set, 0, nullptr);
}

void scissor(VkCommandBuffer cb, int x1, int y1, int x2e, int y2e)
{
    const int s = g_vkr.scale;
    const VkRect2D r{{x1 * s, y1 * s}, {(uint32_t)((x2e - x1) * s), (uint32_t)((y2e - y1) * s)}};
    vk.CmdSetScissor(cb, 0, 1, &r);
}

// The copy's mirror in the CPU copy, in the software back end's order
// without the mask rules: rows from the top, each row read whole before it
// is written (so that an overlap in a row copies as memmove would), every
// coordinate wrapped.
void mirror_copy(int sx, int sy, int dx, int dy, int w, int h)
{
    uint16_t* v = g_vkr.cpu_vram;
    uint16_t row[1024];
    for (int r = 0; r < h; r++) {
        const uint16_t* src = v + (size_t)((sy + r) & 511) * 1024;
        uint16_t* dst = v + (size_t)((dy + r) & 511) * 1024;
        for (int c = 0; c < w; c++) row[c] = src[(sx + c) & 1023];
        for (int c = 0; c < w; c++) dst[(dx + c) & 1023] = row[c];
    }
}

struct CopyPiece {
    int sx, sy, dx, dy, w, h;
};

// One band of rows: every piece's source snapshotted into the scratch image
// first, then drawn, so that pieces of one row never read each other's
// result. False when nothing could be recorded.
bool copy_band(const CopyPiece* pieces, int n)
{
    VkRenderer& r = g_vkr;
    const VkStencilChoice st = vk_stencil_choice(r.mask_set, r.mask_check);
    const VkPipeline p1 = vk_get_pipeline(VK_KIND_BLIT, 0, st.mode, 0);
    const VkPipeline p2 = vk_get_pipeline(VK_KIND_BLIT, 0, r.mask_check ? 2 : 0, 0);
    if (!p1 || !p2) return false;
    // the ring may synchronise: before anything is recorded
    const VkDescriptorSet set = vk_next_blit_set(r.scratch.view);
    VkCommandBuffer cb = set ? vk_work_cb() : VK_NULL_HANDLE;
    if (!cb) return false;
    const int s = r.scale;
    vk_img_to(cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    vk_img_to(cb, r.scratch.image, &r.scratch.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageCopy regions[3];
    for (int i = 0; i < n; i++) {
        const CopyPiece& p = pieces[i];
        VkImageCopy c{};
        c.srcSubresource = c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        c.srcOffset = c.dstOffset = {p.sx * s, p.sy * s, 0};
        c.extent = {(uint32_t)(p.w * s), (uint32_t)(p.h * s), 1};
        regions[i] = c;
        r.perf.blit++;
    }
    vk.CmdCopyImage(cb, r.vram.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, r.scratch.image,
                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, regions);
    vk_img_to(cb, r.scratch.image, &r.scratch.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    begin_blit_pass(cb, set);
    for (int i = 0; i < n; i++) {
        const CopyPiece& p = pieces[i];
        scissor(cb, p.dx, p.dy, p.dx + p.w, p.dy + p.h);
        const VkBlitPush push{vk_sample_bias(), 0, r.mask_set, 1, (p.sx - p.dx) * s, (p.sy - p.dy) * s, 0, 0,
                              p.dx, p.dy, p.dx + p.w, p.dy + p.h};
        draw_blit(cb, p1, push, 1, st.ref);
        draw_blit(cb, p2, push, 2, r.mask_check ? 0u : 1u);
        vk_pack_merge(p.dx, p.dy, p.dx + p.w - 1, p.dy + p.h - 1);
    }
    vk_end_geo_pass(cb);
    r.gpu_dirty = 1;
    return true;
}

} // namespace

void vk_flush_batches(void)
{
    // at most one of them is pending
    vk_flush_tex_batch();
    vk_flush_geometry();
}

void vk_up_add(int x1, int y1, int x2, int y2)
{
    VkUploadQueue& q = g_vkr.upq;
    if (vk_up_add(&q, x1, y1, x2, y2) != VK_UP_FULL) return;
    if (g_vkr.ready) vk_flush_cpu_upload();
    if (q.count >= VK_UPLOAD_RECTS) {
        // nothing could be uploaded (no device yet, or nothing to record
        // into): one box over everything loses nothing
        vk_up_collapse(&q, {x1, y1, x2, y2});
        return;
    }
    vk_up_add(&q, x1, y1, x2, y2);
}

void vk_up_add_transfer(int x, int y, int w, int h)
{
    VkURect p[4];
    const int n = vk_transfer_pieces(x, y, w, h, p);
    for (int i = 0; i < n; i++) vk_up_add(p[i].x1, p[i].y1, p[i].x2, p[i].y2);
}

void vk_flush_cpu_upload(void)
{
    VkRenderer& r = g_vkr;
    if (!r.upq.count || !r.ready || !r.cpu_vram) return;
    const VkPipeline pipe = vk_get_pipeline(VK_KIND_BLIT, 0, 0, 0);
    if (!pipe) return;
    // the ring may synchronise: before anything is recorded
    const VkDescriptorSet set = vk_next_blit_set(r.up.view);
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) return;
    VkURect rects[VK_UPLOAD_RECTS];
    const int n = r.upq.count;
    memcpy(rects, r.upq.rects, sizeof(VkURect) * (size_t)n);
    vk_flush_batches();
    r.perf.upload++;
    uint64_t slots[VK_UPLOAD_RECTS], total = 0;
    for (int i = 0; i < n; i++) {
        slots[i] = total;
        const uint64_t px = (uint64_t)(rects[i].x2 - rects[i].x1 + 1) * (uint64_t)(rects[i].y2 - rects[i].y1 + 1);
        total += (px + 1) & ~1ull;
    }
    VkBuffer a = VK_NULL_HANDLE, b = VK_NULL_HANDLE;
    VkDeviceMemory am = VK_NULL_HANDLE, bm = VK_NULL_HANDLE;
    void *ap = nullptr, *bp = nullptr;
    r.upq.count = 0;
    if (!vk_make_staging(total * 2, &a, &am, &ap)) return;
    if (!vk_make_staging(total * 4, &b, &bm, &bp)) {
        vk_release_after_sync(a, am);
        return;
    }
    VkBufferImageCopy raw_regions[VK_UPLOAD_RECTS], up_regions[VK_UPLOAD_RECTS];
    for (int i = 0; i < n; i++) {
        const VkURect& q = rects[i];
        const int w = q.x2 - q.x1 + 1, h = q.y2 - q.y1 + 1;
        uint16_t* a16 = static_cast<uint16_t*>(ap) + slots[i];
        uint8_t* b8 = static_cast<uint8_t*>(bp) + slots[i] * 4;
        for (int y = 0; y < h; y++) {
            const uint16_t* row = r.cpu_vram + (size_t)(q.y1 + y) * 1024 + q.x1;
            memcpy(a16 + (size_t)y * w, row, (size_t)w * 2);
            for (int x = 0; x < w; x++) {
                const uint16_t p = row[x];
                uint8_t* o = b8 + ((size_t)y * w + x) * 4;
                o[0] = (uint8_t)((p & 31) << 3);
                o[1] = (uint8_t)(((p >> 5) & 31) << 3);
                o[2] = (uint8_t)(((p >> 10) & 31) << 3);
                o[3] = (p & 0x8000) ? 255 : 0;
            }
        }
        VkBufferImageCopy c{};
        c.bufferOffset = slots[i] * 2;
        c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        c.imageOffset = {q.x1, q.y1, 0};
        c.imageExtent = {(uint32_t)w, (uint32_t)h, 1};
        raw_regions[i] = c;
        c.bufferOffset = slots[i] * 4;
        up_regions[i] = c;
    }
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vk.CmdCopyBufferToImage(cb, a, r.raw.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, raw_regions);
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vk_img_to(cb, r.up.image, &r.up.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vk.CmdCopyBufferToImage(cb, b, r.up.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, up_regions);
    vk_img_to(cb, r.up.image, &r.up.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    begin_blit_pass(cb, set);
    for (int i = 0; i < n; i++) {
        const VkURect& q = rects[i];
        scissor(cb, q.x1, q.y1, q.x2 + 1, q.y2 + 1);
        const VkBlitPush p{vk_sample_bias(), 0, 0, r.scale, 0, 0, 0, 0, q.x1, q.y1, q.x2 + 1, q.y2 + 1};
        r.perf.blit++;
        draw_blit(cb, pipe, p, 1, 0);
        draw_blit(cb, pipe, p, 2, 1);
    }
    vk_end_geo_pass(cb);
    r.gpu_dirty = 1;
    // after the recording: a full release list synchronises
    vk_release_after_sync(a, am);
    vk_release_after_sync(b, bm);
}

void vk_pack_merge(int x1, int y1, int x2, int y2) { vk_box_merge(&g_vkr.pack, x1, y1, x2, y2); }

void vk_pack_flush(void)
{
    VkRenderer& r = g_vkr;
    if (!r.pack.valid || !r.ready || !r.pipe_pack) return;
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) return;
    r.pack.valid = 0;
    r.perf.pack++;
    vk_img_to(cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_GENERAL);
    vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, r.pipe_pack);
    vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, r.pl_pack, 0, 1, &r.ds_pack, 0, nullptr);
    const int32_t pc[3] = {r.scale, r.pack.x1, r.pack.y1};
    vk.CmdPushConstants(cb, r.pl_pack, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof pc, pc);
    vk.CmdDispatch(cb, (uint32_t)(r.pack.x2 - r.pack.x1 + 8) / 8, (uint32_t)(r.pack.y2 - r.pack.y1 + 8) / 8, 1);
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vk_img_to(cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    r.work_pending = 1;
}

int vk_ensure_cpu(void)
{
    VkRenderer& r = g_vkr;
    if (!r.ready || !r.gpu_dirty || !r.cpu_vram) return 1;
    if (psx_netplay_active()) {
        r.gpu_dirty = 0;
        return 1;
    }
    vk_flush_cpu_upload();
    vk_flush_batches();
    // CPU writes the GPU has not received would be overwritten
    if (r.upq.count) return 0;
    vk_pack_merge(0, 0, 1023, 511);
    vk_pack_flush();
    if (r.pack.valid) return 0;
    VkBuffer b = VK_NULL_HANDLE;
    VkDeviceMemory m = VK_NULL_HANDLE;
    void* p = nullptr;
    if (!vk_make_staging(1024u * 512u * 2u, &b, &m, &p)) return 0;
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) {
        vk_staging_release(b, m);
        return 0;
    }
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageExtent = {1024, 512, 1};
    vk.CmdCopyImageToBuffer(cb, r.raw.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b, 1, &c);
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    r.work_pending = 1;
    vk_gpu_sync_internal();
    memcpy(r.cpu_vram, p, 1024u * 512u * 2u);
    vk_staging_release(b, m);
    r.gpu_dirty = 0;
    return 1;
}

void vk_restage_whole_vram(void)
{
    if (!g_vkr.ready || !g_vkr.cpu_vram) return;
    vk_up_add(0, 0, 1023, 511);
    vk_flush_cpu_upload();
}

void vkb_fill_rect(int x, int y, int w, int h, uint16_t colour)
{
    sw_fill_rect(x, y, w, h, colour);
    // the software fill wraps at the edges: so does what is queued
    if (g_vkr.ctx_ok) vk_up_add_transfer(x, y, w, h);
}

void vkb_copy_rect(int sx, int sy, int dx, int dy, int w, int h)
{
    VkRenderer& r = g_vkr;
    if (w < 1 || h < 1) return;
    if (!r.ctx_ok || !r.ready) {
        // no GPU image to copy in: the CPU copy is all there is
        sw_copy_rect(sx, sy, dx, dy, w, h);
        return;
    }
    vk_flush_cpu_upload();
    vk_flush_batches();
    if (r.upq.count) {
        // the GPU lacks queued CPU writes and nothing can be recorded now:
        // copy on the CPU copy and queue the result with them
        vk_ensure_cpu();
        sw_copy_rect(sx, sy, dx, dy, w, h);
        vk_up_add_transfer(dx, dy, std::min(w, 1024), std::min(h, 512));
        return;
    }
    sx &= 1023, sy &= 511, dx &= 1023, dy &= 511;
    w = std::min(w, 1024);
    h = std::min(h, 512);
    r.perf.copy++;
    // As the console copies: rows in order from the top, wrapping at the
    // edges. A row band never reads a row that an earlier row of the same
    // band writes.
    const int down = (dy - sy) & 511;
    const int band = down > 0 && down < h ? down : h;
    for (int y = 0; y < h;) {
        const int ys = (sy + y) & 511, yd = (dy + y) & 511;
        const int n = std::min({h - y, band, 512 - ys, 512 - yd});
        CopyPiece pieces[3];
        int np = 0;
        for (int x = 0; x < w;) {
            const int xs = (sx + x) & 1023, xd = (dx + x) & 1023;
            const int m = std::min({w - x, 1024 - xs, 1024 - xd});
            pieces[np++] = {xs, ys, xd, yd, m, n};
            x += m;
        }
        if (!copy_band(pieces, np)) {
            // nothing can be recorded: the rest on a current CPU copy,
            // queued for the next upload
            vk_ensure_cpu();
            sw_copy_rect(sx, sy + y, dx, dy + y, w, h - y);
            vk_up_add_transfer(dx, dy + y, w, h - y);
            return;
        }
        if (r.cpu_vram) mirror_copy(sx, ys, dx, yd, w, n);
        y += n;
    }
}

void vkb_vram_write(int x, int y, uint16_t pixel)
{
    sw_vram_write(x, y, pixel);
    if (!g_vkr.ctx_ok) return;
    depth24_note();
    vk_up_add(x & 1023, y & 511, x & 1023, y & 511);
}

uint16_t vkb_vram_read(int x, int y)
{
    vk_ensure_cpu();
    if (!g_vkr.cpu_vram) return 0;
    return g_vkr.cpu_vram[(size_t)(y & 511) * 1024 + (x & 1023)];
}

void vkb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    sw_vram_transfer_in(x, y, w, h, src);
    if (!g_vkr.ctx_ok) return;
    depth24_note();
    if (w > 0 && h > 0 && gpu_display_is_depth24() && movie_frame(x, y, w, h) && !full_vram(w, h)) return;
    vk_up_add_transfer(x, y, w, h);
}

void vkb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst)
{
    vk_ensure_cpu();
    if (w < 1 || h < 1) return;
    for (int r = 0; r < h; r++) {
        uint16_t* out = dst + (size_t)r * w;
        if (!g_vkr.cpu_vram) {
            memset(out, 0, (size_t)w * 2);
            continue;
        }
        memcpy(out, g_vkr.cpu_vram + (size_t)(y + r) * 1024 + x, (size_t)w * 2);
    }
}

int vkb_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h)
{
    vk_ensure_cpu();
    return sw_render_display(out, stride_bytes, x, y, w, h);
}

int vkb_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h)
{
    vk_ensure_cpu();
    return sw_render_display_hires(out, stride_bytes, x, y, w, h);
}
