// What the render-thread units share: the record kinds, the mode's state
// (private VRAM copy, the emulation thread's shadow of GL-side state), the
// classification the executor publishes for the draw code, and the hooks
// between recording, executing and presenting.
#pragma once
#include <stdint.h>

enum GlRecordKind {
    RK_SEMI = 1,
    RK_MASK = 2,
    RK_TEX_WINDOW = 3,
    RK_MODULATION = 4,
    RK_PRECISE = 5,
    RK_PERSPECTIVE = 6,
    RK_FILL = 7,
    RK_COPY = 8,
    RK_FLAT_TRI = 9,
    RK_GOURAUD_TRI = 10,
    RK_TEX_TRI = 11,
    RK_SHADED_TEX_TRI = 12,
    RK_FLAT_RECT = 13,
    RK_TEX_RECT = 14,
    RK_TEX_RECT_SCALED = 15,
    RK_LINE = 16,
    RK_SHADED_LINE = 17,
    RK_VRAM_WRITE = 18,
    RK_UPLOAD = 19,
    RK_DRAW_AREA = 20,
    RK_DRAW_OFFSET = 21,
    RK_WIDE_CONFIGURE = 22,
    RK_WIDE_VIEW = 23,
    RK_WIDE_TARGET = 24,
    RK_WIDE_TARGET_OFF = 25,
    RK_WIDE_CLEAR = 26,
    RK_WIDE_CLEAR_MARGINS = 27,
    // three projected vertices (8 doubles each), then page, palette x and
    // y, raw, semi, perspective
    RK_PROJECTED_TRI = 28,
    RK_INTERP_SUSPEND = 30,
    RK_PRESENT_VRAM = 31,
    RK_PRESENT_WIDE = 32,
    RK_WIDE_ENV = 33,
    RK_FBO_PEEK = 34,
    RK_FRAME = 37,
    RK_DEPTH = 39,
    RK_HD_NOTE = 40,
    RK_DITHER = 41,
    RK_WIDE_FEEDBACK = 42,
    // the software rasteriser's palette cache replaced (GP0 0x01 empties
    // it once per upload): the whole GrPaletteCache record
    RK_PALETTE_SET = 43,
};

// The present record's head (80 bytes), then the included overlay images.
struct GlPresentHead {
    int32_t osd_needs;
    int32_t mask;
    int32_t w[4], h[4];
    float slide;
    int32_t args[8];
    int32_t nargs;
};
static_assert(sizeof(GlPresentHead) == 80, "present head layout");

struct GlRtMode {
    int on;
    uint16_t* vram_pub;
    uint16_t* vram_priv;
    // the emulation thread's shadow of what recorded operations will do
    int scale;
    int base[4];
    int wide_off, wide_w;
    int area[4];
    int cur;
    // last widescreen environment sent (-1: none yet)
    int env_flat_bd, env_vp_w, env_bg_full;
    uint64_t presents, presents_stale;
    int skipped_last;
    // present thread request
    int pt_want, pt_slots;
    int measure;
};
extern GlRtMode g_rtm;

// Published by the executor for the record it runs (render thread only).
struct GlRtExec {
    int prim, tagged, backdrop;
    int flat_bd, vp_w, bg_full;
};
extern GlRtExec g_rthx;

// 1 when a back-end slot records (mode on, not the render thread, not
// held, and the display not 24-bit; sends the widescreen environment when
// it changed).
int rth_record_mode(void);
// Takes the context under reason when the render thread owns it; 1 when
// the caller may use GL.
int rth_take(const char* reason);
// The private and public copies: the renderer, the software rasteriser and
// the texture layer bound to one of them.
void rth_bind_vram(uint16_t* v);
// The shadow taken again from the GL-side state (context owner only).
void rth_refresh_shadow(void);

// The executor (ring callback) and the context callback.
struct RenderRecordHeader;
void gl_rth_exec(void* ctx, const RenderRecordHeader* h, const void* payload);
int gl_rth_ctx(void* ctx, int on);
// A present record (kinds 31, 32) replayed on the render thread.
void rth_present_payload(int kind, const uint8_t* payload, uint32_t bytes);
// The same shown at once (its overlays attached for the swap), and the
// overlay copies of a present record attached alone.
void rth_present_payload_direct(int kind, const uint8_t* payload, uint32_t bytes);
void rth_attach_overlays(const uint8_t* payload, uint32_t bytes);
// The averaged CPU and GPU cost of a real frame (seconds).
void rth_real_cost_ema(double* cpu, double* gpu);
// Records a present with copies of the overlay images; 1 when recorded.
int rth_record_present(int kind, int count, const int* args);
// One recorded operation run on the direct back end; a triangle record
// decoded (1, or 0 when it is too short).
void rth_dispatch(int kind, const uint8_t* p, uint32_t bytes);
struct GrTriangle;
int rth_decode_triangle(int kind, const uint8_t* p, uint32_t bytes, GrTriangle* out);
// The frame-cost window state is reset at start; a window open while the
// render thread lets go of the context is not measured.
void rth_costs_reset(void);
// Work of another kind done inside a real frame (a generated frame) is
// left out of the frame's cost between these two.
void rth_costs_pause(void);
void rth_costs_resume(void);
void rth_costs_taint(void);
