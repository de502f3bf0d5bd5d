// The OpenGL presenter: the VRAM, native-wide, host-image, blank and
// held-frame presents into the game window, each fitted with bars, logged,
// overlaid and swapped; the present log; and the presentation settings.
// Runs on the thread that owns the context.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gpu/gl_present_rules.h"

// One record of the present log (36 bytes, little-endian on disk order).
#pragma pack(push, 1)
struct GlPresentRecord {
    uint32_t frame;
    uint32_t ms;
    uint8_t kind; // 0 VRAM, 1 native-wide, 2 CPU image, 3 blank, 4 pair, 5 stereo
    uint8_t win_rgb[3];
    int16_t gl_error;
    int16_t src_x, src_y, src_w, src_h;
    int16_t dst_x, dst_y, dst_w, dst_h;
    uint8_t vram_rgb[3];
    uint8_t vram_valid;
    uint8_t pad[2];
};
#pragma pack(pop)
static_assert(sizeof(GlPresentRecord) == 36, "present record layout");

constexpr int kGlPresentLog = 4096;

// The key the HD movie layer finds a replacement frame by.
struct GlPresentStamp {
    uint64_t cycle, frame, fmv_epoch, stream_generation;
    uint32_t stream_start_lba, delivered_lba, decode_count;
};

struct GlPresent {
    GlPresentTrack track;
    // settings
    int aspect_num = 4, aspect_den = 3;
    float gamma = 1.0f;
    int scanline_on = 0;
    float scanline_strength = 0.5f;
    int fmv_filter_cfg = 0;
    int present_d24 = 0;
    int fmv_chroma = 0;
    uint64_t fmv_chroma_frames = 0;
    int post_aa = 0;
    // held frame: 0 none, 1 a copy of the window (rows bottom first), 2 a
    // native surface region (rows top first)
    int hold_kind = 0;
    int hold_force_4_3 = 0, hold_linear = 0;
    unsigned hold_tex = 0, hold_fbo = 0;
    int hold_tw = 0, hold_th = 0;
    // the HD movie frame shown in place of a 24-bit picture
    unsigned fmvhd_tex = 0;
    int fmvhd_w = 0, fmvhd_h = 0;
    uint64_t fmvhd_serial = 0;
    // drawn behind a picture that leaves bars (0: none)
    unsigned bezel_tex = 0;
    // overlay image texture
    unsigned osd_tex = 0;
    int osd_w = 0, osd_h = 0;
    // the present log
    GlPresentRecord ring[kGlPresentLog];
    uint64_t seq = 0;
    int probe = -1; // -1 until PSX_GL_PRESENT_PROBE was read
    // swaps
    uint64_t swaps_total = 0;
    int swap_timing = -1; // -1 until PSX_PRESENT_TIMING was read
    uint64_t gap_ms[64];
    uint64_t last_swap_ms = 0;
    // screenshots
    int burst = -1, shot_generated = -1;
};

extern GlPresent g_glp;

// The overlays of a present replayed on the render thread: copies made
// when it was recorded, used in place of the host's providers.
struct GlOverlayCopies {
    int on;
    int osd_needs;
    const uint32_t* px[4]; // message, volume bar, rewind panel, menu
    int w[4], h[4];
    float slide;
};
extern GlOverlayCopies g_gl_overlay_copies;
// The VRAM present itself, on the thread that holds the context.
void gl_present_vram_direct(int x, int y, int w, int h, int smooth, int force_4_3);
// The record as before any present (settings at their defaults).
void gl_present_reset(void);
// Frees the presenter's textures (the context is current).
void gl_present_release(void);
// A draw or upload changed the inclusive VRAM box.
void gl_present_note_dirty(int x0, int y0, int x1, int y1);

// The presents. The VRAM and wide paths skip an unchanged picture.
void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3);
// 0 when no native-wide surface holds x: the caller presents VRAM.
int gl_renderer_present_wide_fbo(int x, int y, int h, int smooth);
// w x h pixels 0xAARRGGBB, rows top first; visible_w 1..w-1 crops.
void gl_renderer_present(const uint32_t* pixels, int w, int h, int smooth, int force_4_3, int visible_w,
                         const GlPresentStamp* stamp);
void gl_renderer_present_blank(void);
// 1 when the held frame was shown again, 0 with nothing held.
int gl_renderer_present_hold_last(void);

// The bezel drawn behind a picture with bars: w x h RGBA bytes, rows top
// first; null or a size below 1 clears it (1). 0 when it cannot be made.
int gl_renderer_set_bezel(const uint8_t* rgba, int w, int h);
int gl_renderer_has_bezel(void);

// Presentation settings.
void gl_renderer_set_display_aspect(int num, int den);
void gl_renderer_set_scanlines(int on, float strength);
int gl_renderer_get_scanlines(float* strength);
void gl_renderer_set_post_gamma(float gamma);
float gl_renderer_get_post_gamma(void);
void gl_renderer_set_fmv_filter(int filter);
void gl_renderer_note_present_depth24(int on);
void gl_renderer_set_fmv_chroma_smoothing(int on);
int gl_renderer_fmv_chroma_smoothing(void);
uint64_t gl_renderer_fmv_chroma_frames(void);
void gl_renderer_set_post_aa(int mode);
int gl_renderer_post_aa(void);

// Diagnostics: the swap gaps as JSON members, the log's counters.
void gl_renderer_swap_timing_json(char* buf, size_t size);
// Counts of presents swapped and skipped start again.
void gl_renderer_present_probe_reset(void);
uint64_t gl_renderer_present_seq(void);
const GlPresentRecord* gl_renderer_present_record(uint64_t seq);
