// Picture steps of the software path that work on the staging buffer: the
// 24-bit movie cut-over blanking, 60 FPS smoothing and the frame blend.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/psx_switches.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/present/sw_present.h"
#include "host/video/video_state.h"

extern "C" {
// Changes the composed picture in place before it is uploaded, using state kept from earlier
// frames. depth24_cutover_track decides when a 24-bit movie has started and depth24_stage_scanout
// then blacks out its first frames. smooth_60_present and frame_blend_apply each store the last
// unblended picture and average the new one with it. The staging buffer is reused every frame, so
// both need their own copy.
int32_t g_smooth_60fps;
}

namespace {

// 24-bit cut-over state.
int s_d24_prev_mdec;
// Set by a non-24-bit display or a long lull in decoding; a movie start counts as new only after
// such a gap.
int s_d24_saw_gap;
int s_d24_cutover_blank;

// prev and hash describe the last picture before averaging. A reset keeps announced, so the
// message is printed once per run.
struct Smooth60 {
    std::vector<uint32_t> prev;
    uint64_t hash = 0;
    uint32_t width = 0, height = 0;
    bool valid = false;
    bool repeat_seen = false;
    bool announced = false;
} g_smooth_60_state;

// The frame blend.
int blend_cfg = -1;
// 327680 pixels: 640x480 fits, 640x576 does not and passes through unblended.
constexpr uint32_t kBlendPixels = 0x50000;
uint32_t prev_buf[kBlendPixels];
uint32_t prev_px;

// The mask drops the bit each channel shifts into its neighbour. Halving first avoids overflow but
// loses the low bits: 255 with 255 gives 254.
uint32_t half_sum(uint32_t a, uint32_t b) { return 0xFF000000u | (((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu)); }

// Limits the work to 4096..8191 samples on large pictures: 640x480 gives step 75 and 4096 samples.
uint32_t sample_step(uint64_t n) { return n < 4096 ? 1u : (uint32_t)(n >> 12); }

uint64_t frame_hash(const uint32_t* p, uint64_t n)
{
    uint64_t h = 0x14650FB0739D0383ull;
    const uint32_t step = sample_step(n);
    for (uint64_t i = 0; i < n; i += step) h = (h ^ p[i]) * 0x100000001B3ull;
    return (h ^ n) * 0x100000001B3ull;
}

// A scene cut: most sampled pixels changed a lot.
bool scene_cut(const uint32_t* now, const uint32_t* old, uint64_t n)
{
    const uint32_t step = sample_step(n);
    uint64_t m = 0, hi = 0, sum = 0;
    for (uint64_t i = 0; i < n; i += step) {
        const uint32_t a = now[i], b = old[i];
        int d = 0;
        for (int sh = 0; sh <= 16; sh += 8) d += abs((int)((a >> sh) & 0xFF) - (int)((b >> sh) & 0xFF));
        ++m;
        if (d > 320) ++hi;
        sum += (uint64_t)d;
    }
    // Requires more than three quarters of the samples above 320 and an average above 360, out of
    // 765. Black to grey 128 differs by 384 everywhere and is a cut; black to grey 120 gives
    // exactly 360 and is not.
    return m > 0 && 3 * m < 4 * hi && 360 * m < sum;
}

void smooth_take(const uint32_t* p, uint64_t n, uint64_t hash)
{
    Smooth60& s = g_smooth_60_state;
    s.repeat_seen = false;
    s.hash = hash;
    s.prev.assign(p, p + n);
}

bool frame_blend_enabled()
{
    // The switch is read once, on first use; later changes to it have no effect.
    if (blend_cfg < 0) {
        blend_cfg = (int)psx_switch(PSX_SW_FRAME_BLEND);
    }
    return blend_cfg == 1;
}

} // namespace

extern "C" {

void depth24_cutover_track(const GpuDisplayInfo* info)
{
    if (!info->depth24) {
        s_d24_prev_mdec = 0;
        s_d24_cutover_blank = 0;
        s_d24_saw_gap = 1;
        return;
    }
    const HostDriveNeighbours* drive = host_drive_neighbours();
    const int a = drive->mdec_active_within(3) ? 1 : 0;
    const int b = drive->mdec_active_within(30) ? 1 : 0;
    int start;
    if (b) {
        // A short stall is not a new movie: decoding that stops for more than 3 but resumes within
        // 30 finds no gap recorded, so nothing is blanked.
        start = a && s_d24_saw_gap;
    } else {
        s_d24_saw_gap = 1;
        start = a;
    }
    if (start && !s_d24_prev_mdec) {
        s_d24_cutover_blank = 2;
        s_d24_saw_gap = 0;
    }
    s_d24_prev_mdec = a;
}

void depth24_cutover_clear(int prev_mdec)
{
    s_d24_prev_mdec = prev_mdec ? 1 : 0;
    s_d24_saw_gap = 0;
    s_d24_cutover_blank = 0;
}

void depth24_cutover_clear_blank(void) { s_d24_cutover_blank = 0; }

int depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* dst, int width)
{
    const int rows = gpu_depth24_stage_scanout(info, dst, width, g_video.depth24_trailing_margin);
    // A blank frame is used up only when rows were really staged, and the row count is returned
    // unchanged.
    if (rows > 0 && width >= 8 && s_d24_cutover_blank > 0) {
        --s_d24_cutover_blank;
        const uint64_t n = (uint64_t)width * (uint64_t)info->output_height;
        for (uint64_t i = 0; i < n; ++i) dst[i] = 0xFF000000u;
    }
    return rows;
}

void smooth_60_reset(void)
{
    Smooth60& s = g_smooth_60_state;
    s.prev.clear();
    s.hash = 0;
    s.width = s.height = 0;
    s.valid = false;
    s.repeat_seen = false;
}

int psx_smooth_60fps_set(int on)
{
    g_smooth_60fps = on ? 1 : 0;
    if (!on) smooth_60_reset();
    return g_smooth_60fps;
}

void smooth_60_present(uint32_t* p, int w, int h, int eligible)
{
    Smooth60& s = g_smooth_60_state;
    if (!eligible || !p || !g_smooth_60fps) {
        if (s.valid) smooth_60_reset();
        return;
    }
    const uint64_t n = (uint64_t)(w > 0 ? w : 0) * (uint64_t)(h > 0 ? h : 0);
    if (n == 0) {
        smooth_60_reset();
        return;
    }
    const uint64_t hash = frame_hash(p, n);
    if (!s.valid || s.width != (uint32_t)w || s.height != (uint32_t)h) {
        smooth_take(p, n, hash);
        s.width = (uint32_t)w;
        s.height = (uint32_t)h;
        s.valid = true;
        return;
    }
    // The hash covers samples only, so equality is confirmed on the full picture.
    if (hash == s.hash && memcmp(p, s.prev.data(), n * sizeof(uint32_t)) == 0) {
        s.repeat_seen = true;
        return;
    }
    // Without a repeat the game already delivers a new picture each frame, and averaging would
    // just blur it.
    if (!s.repeat_seen || scene_cut(p, s.prev.data(), n)) {
        smooth_take(p, n, hash);
        return;
    }
    // a new picture after a repeated one: show the half-way picture
    s.repeat_seen = false;
    s.hash = hash;
    if (!s.announced) {
        s.announced = true;
        printf("kelvanite: 60 FPS smoothing active (guest timing preserved)\n");
    }
    uint32_t* old = s.prev.data();
    // The unblended pixel is stored, so the next repeat still matches. Input A, A, B, B, C is
    // shown as A, A, A/B average, B, B/C average.
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t now = p[i];
        p[i] = half_sum(old[i], now);
        old[i] = now;
    }
}

void frame_blend_apply(uint32_t* p, int w, int h, int eligible)
{
    if (!frame_blend_enabled() || !eligible || !p || w < 1 || h < 1) return;
    const uint64_t n = (uint64_t)w * (uint64_t)h;
    if (n > kBlendPixels) return;
    // A different pixel count has no matching predecessor: that picture is stored and shown
    // unchanged, and blending starts with the next.
    if (n == prev_px) {
        for (uint64_t i = 0; i < n; ++i) {
            const uint32_t now = p[i];
            p[i] = half_sum(now, prev_buf[i]);
            prev_buf[i] = now;
        }
        return;
    }
    memcpy(prev_buf, p, n * sizeof(uint32_t));
    prev_px = (uint32_t)n;
}

} // extern "C"
