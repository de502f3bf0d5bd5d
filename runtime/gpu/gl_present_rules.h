// The OpenGL presenter's decisions that need no driver: fitting a picture
// into the window, the present-dirty blocks and the skip rule with its
// forced presents, the short-frame and crop fit of host images, the
// overlay scale, the size of a recorded present, the settings' clamps and
// the swap-timing text.
#pragma once
#include <stddef.h>
#include <stdint.h>

// x, y from the lower-left corner, as GL viewports are.
struct GlRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const GlRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The picture at aspect a:b in a W x H window, pillarboxed or letterboxed.
GlRect gl_present_fit(int win_w, int win_h, int a, int b);
// 1 when the rectangle leaves bars to clear.
int gl_present_leaves_bars(const GlRect& r, int win_w, int win_h);

// Which parts of VRAM changed since they were last presented, one bit per
// 16 x 16 block, and which present may be skipped.
struct GlPresentTrack {
    uint64_t dirty[32];
    int last_path = -1; // 0 VRAM, 1 native-wide, 2 CPU image, 3 blank, 5 stereo
    GlRect last;        // source rectangle of the last VRAM or wide present
    int force_remaining = 0;
    uint64_t swaps = 0, skips = 0;
};

void gl_present_track_reset(GlPresentTrack* t);
// Every block dirty, no last path, the next 8 presents forced.
void gl_present_track_invalidate(GlPresentTrack* t);
// Inclusive VRAM box, clipped to VRAM.
void gl_present_mark_dirty(GlPresentTrack* t, int x0, int y0, int x1, int y1);
// Blocks of the rectangle (x, y, w, h); rows_only takes every column of
// its block rows (the native-wide picture spans them).
int gl_present_dirty_any(const GlPresentTrack* t, int x, int y, int w, int h, int rows_only);
void gl_present_dirty_clear(GlPresentTrack* t, int x, int y, int w, int h, int rows_only);

// What besides the picture may demand a present.
struct GlPresentDemand {
    int native_request;  // a native surface frame is wanted
    int overlay;         // an overlay must be refreshed
    int vsync_cadence;   // the display's vsync paces the frame loop
    int interp_cadence;  // interpolation paces the presents
};
// 1 when the present of path over src (wide: x, y, wide width, h) may be
// skipped: nothing forced, same path and rectangle, no dirty block.
int gl_present_should_skip(const GlPresentTrack* t, int path, const GlRect& src, const GlPresentDemand& d);
// After a real present: its blocks clean, one forced present used.
void gl_present_track_presented(GlPresentTrack* t, int path, const GlRect& src);

// A host image of w x h (visible_w columns shown when 1..w-1) in the
// fitted box: frames of 191 lines or fewer keep their 240-line proportion,
// re-centred; the texture's right edge (1 = all) goes to *u_right.
GlRect gl_present_host_fit(GlRect fit, int w, int h, int visible_w, float* u_right);

// Overlay scale k and margin for a window H rows high.
void gl_present_overlay_scale(int win_h, int* k, int* margin);

// Bytes of a recorded present: 80 plus each image's pixels (an image
// counts when it has pixels and both sizes are at least 1); its bit in
// *mask.
size_t gl_present_payload_size(const uint32_t* const pixels[4], const int w[4], const int h[4], uint32_t* mask);

// Settings as stored: gamma normalised to 0.5..3 (within 0.005 of 1 is 1,
// NaN or infinite 1), scanline strength 0..1, aspect (either below 1: 4:3),
// post AA 0..2, the movie filter 0..3 (-1: out of range, keep the old one).
float gl_present_normalise_gamma(float g);
float gl_present_clamp_strength(float s);
void gl_present_normalise_aspect(int num, int den, int* out_num, int* out_den);
int gl_present_fmv_filter_or_keep(int filter);
// Dithering as stored: 1 and 2 kept, anything else 0 (off).
int gl_settings_dither_mode(int mode);
// PSX_PRESENT_SHOT_BURST: frames in a burst, 0 off, at most 240.
int gl_present_burst_frames(int64_t value);

// "measured":m,"gap_ms":[...] into buf; when it does not fit, it still
// ends as valid JSON: the list closes early and "truncated":1 follows.
// The length written (without the terminator).
size_t gl_present_swap_timing_json(char* buf, size_t size, int measured, const uint64_t gaps[64]);
