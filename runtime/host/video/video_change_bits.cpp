// Classification of live video setting changes.
#include "host/video/video_change_bits.h"

extern "C" {

// Compares two settings records field by field and returns one bit per kind of change, or 0 when
// either record is null. Frame generation and the thread switches are compared as off or on, so 1
// against 2 is no change, while the other fields must match exactly.
uint32_t psx_host_video_live_changes(const PsxHostVideoSettings* c, const PsxHostVideoSettings* r)
{
    if (!c || !r) return 0;
    uint32_t bits = 0;
    if (c->fullscreen != r->fullscreen) bits |= PSX_VIDEO_LIVE_FULLSCREEN;
    if ((c->frame_generation != 0) != (r->frame_generation != 0)) bits |= PSX_VIDEO_LIVE_FRAME_GENERATION;
    if (c->internal_resolution != r->internal_resolution || c->supersample_milli != r->supersample_milli)
        bits |= PSX_VIDEO_LIVE_RESOLUTION;
    return bits;
}

uint32_t psx_host_video_restart_bits(const PsxHostVideoSettings* b, const PsxHostVideoSettings* r)
{
    if (!b || !r) return 0;
    uint32_t bits = 0;
    if (b->renderer != r->renderer) bits |= PSX_VIDEO_RESTART_RENDERER;
    if (b->internal_scale != r->internal_scale) bits |= PSX_VIDEO_RESTART_SCALE;
    if ((b->render_thread != 0) != (r->render_thread != 0) || (b->present_thread != 0) != (r->present_thread != 0))
        bits |= PSX_VIDEO_RESTART_THREADS;
    return bits;
}

uint32_t psx_host_video_restart_bits_backend(const PsxHostVideoSettings* b, const PsxHostVideoSettings* r, int live)
{
    uint32_t bits = psx_host_video_restart_bits(b, r);
    // The pointers are tested again because the call above returns 0 for null without stopping
    // this function. A resolution change needs a restart only when live is 0, and it shares the
    // scale bit.
    if (b && r && !live &&
        (b->internal_resolution != r->internal_resolution || b->supersample_milli != r->supersample_milli))
        bits |= PSX_VIDEO_RESTART_SCALE;
    return bits;
}

} // extern "C"
