// The OpenGL presenter's decisions without a driver (see gl_present_rules.h).
#include "gpu/gl_present_rules.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Does the presenter's arithmetic on plain values, keeping no state of its own. Dirty tracking
// works on a GlPresentTrack that the caller owns: marking sets block bits, the skip test reads
// them, and recording a present clears them again. All three go through blocks_of and column_mask,
// so they agree on which blocks a rectangle touches. The caller asks gl_present_should_skip first
// and calls gl_present_track_presented only after a real present, with the same path and
// rectangle.
GlRect gl_present_fit(int win_w, int win_h, int a, int b)
{
    GlRect r;
    if (a < 1 || b < 1 || win_w < 1 || win_h < 1) return r;
    // The width is tried first. A 1280 x 720 window at 4:3 would need 960 rows, so the height
    // decides instead: 960 columns with x = 160. The 64-bit product keeps large sizes from
    // overflowing before the division.
    const int h = (int)((int64_t)win_w * b / a);
    if (win_h < h) {
        r.w = (int)((int64_t)a * win_h / b);
        r.x = (win_w - r.w) / 2;
        r.y = 0;
        r.h = win_h;
    } else {
        r.x = 0;
        r.w = win_w;
        r.h = h;
        r.y = (win_h - h) / 2;
    }
    return r;
}

int gl_present_leaves_bars(const GlRect& r, int win_w, int win_h)
{
    return (r.x != 0 || r.y != 0 || r.w < win_w || r.h < win_h) ? 1 : 0;
}

void gl_present_track_reset(GlPresentTrack* t)
{
    *t = GlPresentTrack{};
    // With every block dirty and no last path, the first present after a reset can't be skipped,
    // though none is forced.
    for (uint64_t& w : t->dirty) w = ~0ull;
}

void gl_present_track_invalidate(GlPresentTrack* t)
{
    for (uint64_t& w : t->dirty) w = ~0ull;
    t->last_path = -1;
    t->force_remaining = 8;
}

namespace {

// Block rows and columns of a rectangle; false when it covers none.
bool blocks_of(int x, int y, int w, int h, int* r0, int* r1, int* c0, int* c1)
{
    const int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    // Ends are inclusive and computed in 64 bits, so x + w can't overflow. A width or height of
    // zero puts the end before the start and the test below returns false.
    const int64_t ex = (int64_t)x + w - 1, ey = (int64_t)y + h - 1;
    const int x1 = ex < 1023 ? (int)ex : 1023, y1 = ey < 511 ? (int)ey : 511;
    if (x1 < x0 || y1 < y0) return false;
    *r0 = y0 / 16;
    *r1 = y1 / 16;
    *c0 = x0 / 16;
    *c1 = x1 / 16;
    return true;
}

uint64_t column_mask(int c0, int c1)
{
    // Column 63 needs its own case because shifting a 64-bit value by 64 is undefined. Columns 2
    // to 4 give 11111 binary, less the low two bits: 11100.
    const uint64_t hi = c1 >= 63 ? ~0ull : ((1ull << (c1 + 1)) - 1);
    return hi & ~((1ull << c0) - 1);
}

} // namespace

void gl_present_mark_dirty(GlPresentTrack* t, int x0, int y0, int x1, int y1)
{
    int r0, r1, c0, c1;
    if (!blocks_of(x0, y0, x1 - x0 + 1, y1 - y0 + 1, &r0, &r1, &c0, &c1)) return;
    const uint64_t m = column_mask(c0, c1);
    for (int r = r0; r <= r1; ++r) t->dirty[r] |= m;
}

int gl_present_dirty_any(const GlPresentTrack* t, int x, int y, int w, int h, int rows_only)
{
    int r0, r1, c0, c1;
    // Path 1 passes rows_only, which widens the test to all 64 block columns.
    if (rows_only) {
        x = 0;
        w = 1024;
    }
    if (!blocks_of(x, y, w, h, &r0, &r1, &c0, &c1)) return 0;
    const uint64_t m = column_mask(c0, c1);
    for (int r = r0; r <= r1; ++r)
        if (t->dirty[r] & m) return 1;
    return 0;
}

void gl_present_dirty_clear(GlPresentTrack* t, int x, int y, int w, int h, int rows_only)
{
    int r0, r1, c0, c1;
    if (rows_only) {
        x = 0;
        w = 1024;
    }
    if (!blocks_of(x, y, w, h, &r0, &r1, &c0, &c1)) return;
    const uint64_t m = column_mask(c0, c1);
    // Whole blocks are cleaned, even those the rectangle only partly covers. That can't hide a
    // change, since presenting another rectangle fails the skip rule's comparison anyway.
    for (int r = r0; r <= r1; ++r) t->dirty[r] &= ~m;
}

int gl_present_should_skip(const GlPresentTrack* t, int path, const GlRect& src, const GlPresentDemand& d)
{
    if (t->force_remaining >= 1 || d.native_request) return 0;
    if (t->last_path != path || !(t->last == src)) return 0;
    if (gl_present_dirty_any(t, src.x, src.y, src.w, src.h, path == 1)) return 0;
    // Even an unchanged picture is presented when an overlay or a cadence needs the swap.
    return (d.overlay || d.vsync_cadence || d.interp_cadence) ? 0 : 1;
}

void gl_present_track_presented(GlPresentTrack* t, int path, const GlRect& src)
{
    // This clears the same blocks that the skip test looks at, including whole rows for path 1;
    // otherwise leftover bits would keep forcing presents.
    gl_present_dirty_clear(t, src.x, src.y, src.w, src.h, path == 1);
    if (t->force_remaining > 0) --t->force_remaining;
    t->last = src;
    t->last_path = path;
}

GlRect gl_present_host_fit(GlRect fit, int w, int h, int visible_w, float* u_right)
{
    if (u_right) *u_right = 1.0f;
    // A 160-line image in a box 720 high becomes 480 high and moves up by 120. The result is at
    // least one row.
    if (h >= 1 && h <= 191) {
        const int64_t scaled = (int64_t)h * fit.h;
        int nh = scaled >= 240 ? (int)(scaled / 240) : 1;
        if (nh < 1) nh = 1;
        fit.y += (fit.h - nh) / 2;
        fit.h = nh;
    }
    // Showing 300 of 320 columns in a box 960 wide gives 900 and a right edge of 0.9375, so the
    // pixels keep their horizontal scale. x stays as it was.
    if (visible_w >= 1 && visible_w < w) {
        int nw = (int)((int64_t)visible_w * fit.w / w);
        fit.w = nw < 1 ? 1 : nw;
        if (u_right) *u_right = (float)visible_w / (float)w;
    }
    return fit;
}

void gl_present_overlay_scale(int win_h, int* k, int* margin)
{
    int kk;
    if (win_h < 480) kk = 1;
    else if (win_h >= 4320) kk = 8;
    else kk = win_h / 480;
    if (k) *k = kk;
    if (margin) *margin = 8 * kk;
}

size_t gl_present_payload_size(const uint32_t* const pixels[4], const int w[4], const int h[4], uint32_t* mask)
{
    size_t size = 80;
    uint32_t m = 0;
    for (int i = 0; i < 4; ++i) {
        // A skipped image adds neither bytes nor a mask bit. A single 2 x 2 image at index 1 gives
        // 96 bytes and mask 2.
        if (!pixels[i] || w[i] < 1 || h[i] < 1) continue;
        m |= 1u << i;
        size += (size_t)4 * (size_t)w[i] * (size_t)h[i];
    }
    if (mask) *mask = m;
    return size;
}

float gl_present_normalise_gamma(float g)
{
    // This must come first: NaN fails every comparison below and would be returned unchanged.
    if (!isfinite(g)) return 1.0f;
    if (g < 0.5f) return 0.5f;
    if (g > 3.0f) return 3.0f;
    if (fabsf(g - 1.0f) <= 0.005f) return 1.0f;
    return g;
}

float gl_present_clamp_strength(float s)
{
    if (!(s >= 0.0f)) return 0.0f; // NaN too
    return s > 1.0f ? 1.0f : s;
}

void gl_present_normalise_aspect(int num, int den, int* out_num, int* out_den)
{
    if (num < 1 || den < 1) {
        num = 4;
        den = 3;
    }
    *out_num = num;
    *out_den = den;
}

// The unsigned cast turns negative values into large ones, so one comparison rejects both ends.
int gl_present_fmv_filter_or_keep(int filter) { return (unsigned)filter <= 3u ? filter : -1; }

int gl_settings_dither_mode(int mode) { return mode == 1 || mode == 2 ? mode : 0; }

int gl_present_burst_frames(int64_t value)
{
    if (value <= 0) return 0;
    return value > 240 ? 240 : (int)value;
}

size_t gl_present_swap_timing_json(char* buf, size_t size, int measured, const uint64_t gaps[64])
{
    if (!buf || size == 0) return 0;
    static const char kTail[] = "],\"truncated\":1";
    int n = snprintf(buf, size, "\"measured\":%d,\"gap_ms\":[", measured ? 1 : 0);
    // The loop relies on kTail, terminator included, fitting at the current position. This check
    // establishes that, and each stored item preserves it, so the list can be closed early at any
    // item.
    if (n < 0 || (size_t)n + sizeof kTail > size) {
        buf[0] = '\0';
        return 0;
    }
    size_t at = (size_t)n;
    for (int i = 0; i < 64; ++i) {
        char item[24];
        const int len = snprintf(item, sizeof item, "%s%llu", i ? "," : "", (unsigned long long)gaps[i]);
        // room for the item and the longer, truncated ending
        const bool last = i == 63;
        const size_t need = (size_t)len + (last ? 2 : sizeof kTail);
        if (at + need > size) {
            memcpy(buf + at, kTail, sizeof kTail);
            return at + sizeof kTail - 1;
        }
        memcpy(buf + at, item, (size_t)len);
        at += (size_t)len;
    }
    buf[at++] = ']';
    buf[at] = '\0';
    return at;
}
