// Presents in render-thread mode: recorded with copies of the frame's
// overlay images (their providers live on the emulation thread), and
// replayed on the render thread, which drops a present it reaches two or
// more complete frames late unless it dropped the one before.
#include <string.h>

#include "gpu/gl_fg_internal.h"
#include "gpu/gl_present.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/present_neighbours.h"

int rth_record_present(int kind, int count, const int* args)
{
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    GlPresentHead head{};
    head.osd_needs = nb->osd_needs_present();
    int (*const providers[4])(const uint32_t**, int*, int*) = {nb->osd_image, nb->osd_volume_image, nb->rewind_image,
                                                                nb->menu_image};
    const uint32_t* px[4] = {};
    uint64_t bytes = sizeof head;
    for (int t = 0; t < 4; t++) {
        int w = 0, h = 0;
        const uint32_t* p = nullptr;
        if (!providers[t](&p, &w, &h) || !p || w < 1 || h < 1) continue;
        head.mask |= 1 << t;
        head.w[t] = w, head.h[t] = h;
        px[t] = p;
        bytes += (uint64_t)w * (uint64_t)h * 4;
    }
    head.slide = nb->rewind_slide();
    for (int i = 0; i < count && i < 8; i++) head.args[i] = args[i];
    head.nargs = count;
    uint8_t* out = bytes <= 0xFFFFFFFFu ? static_cast<uint8_t*>(rt_cmd_begin(kind, 0, (uint32_t)bytes)) : nullptr;
    if (!out) return 0;
    memcpy(out, &head, sizeof head);
    size_t at = sizeof head;
    for (int t = 0; t < 4; t++) {
        if (!(head.mask & (1 << t))) continue;
        const size_t n = (size_t)head.w[t] * (size_t)head.h[t] * 4;
        memcpy(out + at, px[t], n);
        at += n;
    }
    rt_cmd_commit();
    nb->osd_present_done();
    g_rtm.presents++;
    return 1;
}

void rth_attach_overlays(const uint8_t* payload, uint32_t bytes)
{
    GlPresentHead head;
    GlOverlayCopies& c = g_gl_overlay_copies;
    c = GlOverlayCopies{};
    if (bytes < sizeof head) return;
    memcpy(&head, payload, sizeof head);
    c.on = 1;
    c.osd_needs = head.osd_needs;
    c.slide = head.slide;
    uint64_t at = sizeof head;
    for (int t = 0; t < 4; t++) {
        if (!(head.mask & (1 << t))) continue;
        const uint64_t n = (uint64_t)head.w[t] * (uint64_t)head.h[t] * 4;
        if (at + n > bytes) break;
        c.px[t] = reinterpret_cast<const uint32_t*>(payload + at);
        c.w[t] = head.w[t], c.h[t] = head.h[t];
        at += n;
    }
}

void rth_present_payload_direct(int kind, const uint8_t* payload, uint32_t bytes)
{
    GlPresentHead head;
    if (bytes < sizeof head) return;
    memcpy(&head, payload, sizeof head);
    rth_attach_overlays(payload, bytes);
    const int32_t* a = head.args;
    if (kind == RK_PRESENT_VRAM) gl_present_vram_direct(a[0], a[1], a[2], a[3], a[4], a[5]);
    else gl_renderer_present_wide_fbo(a[0], a[1], a[2], a[3]);
    g_gl_overlay_copies = GlOverlayCopies{};
}

void rth_present_payload(int kind, const uint8_t* payload, uint32_t bytes)
{
    if (bytes < sizeof(GlPresentHead)) return;
    // frame generation takes the stale verdict into its own driver
    if (g_fg.on) {
        fg_drive_present(kind, payload, bytes);
        return;
    }
    // the picture catches up with the emulation: never two drops in a row
    if (rt_frames_ahead() >= 2 && !g_rtm.skipped_last) {
        g_rtm.presents_stale++;
        g_rtm.skipped_last = 1;
        return;
    }
    g_rtm.skipped_last = 0;
    rth_present_payload_direct(kind, payload, bytes);
}
