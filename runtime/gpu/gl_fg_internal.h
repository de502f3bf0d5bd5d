// What the frame-generation units of the OpenGL renderer share: the four
// frame lists the render thread records real frames into, the display
// buffers, the schedule of in-between frames, the generation surfaces and
// the held real picture, the failure bookkeeping (breaker, ceiling, cost
// estimator) and the counters the JSON text reports. One record, one
// reset; only the context's owner touches it, except the atomics.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "gpu/fg_cam.h"
#include "gpu/fg_pace.h"
#include "gpu/fg_place.h"
#include "gpu/fg_prims.h"

constexpr int kFgLists = 4;
constexpr int kFgBufs = 4;
constexpr int kFgQueries = 4;
// the kind of the recorded frame-generation source record
constexpr int kFgSourceKind = 38;
constexpr uint32_t kFgSourceBytes = 84;
// a recorded projected triangle: 3 vertices of 8 doubles, then page,
// palette x and y, raw, blend and perspective words
constexpr int kFgProjDoubles = 24;
constexpr uint32_t kFgProjBytes = kFgProjDoubles * 8 + 6 * 4;

// The drawing state at a list's start (what the replay restores first).
struct FgDrawSnap {
    int tw_mx, tw_my, tw_ox, tw_oy;
    int mod_r, mod_g, mod_b, mod_raw;
    int semi_en, semi_mode, mask_set, mask_check;
    int area[4];
    int off_x, off_y;
    int dither;
    // the wide target drawn into (its key) and the wide view
    int wide_on, wide_base;
    int view_on, view_shift, pad_l, pad_r;
};

// One recorded real frame.
struct FgList {
    // commands: 8-byte head (kind | flags << 16, payload bytes), payload,
    // padded to 8
    uint8_t* cmd;
    size_t cmd_bytes, cmd_cap;
    uint32_t* off;
    uint32_t ncmd, off_cap;
    FgPrimList prims;
    int32_t* cmd_prim;
    uint32_t cmd_prim_cap;
    FgDrawSnap snap;
    int valid;
    int dx, dy, dw, dh;
    int wide, wide_w, wide_off;
    int scale;
    int smooth, force_4_3;
};

// A projected triangle of the frame in progress, before its list closes.
struct FgRaw {
    int32_t cmd;
    uint32_t seed;
    uint32_t src[3];
    float sx[3], sy[3];
    float pos[3][3];
    float h[3];
    float sz[3];
    int32_t box[4];
};

// Words of a recorded payload.
inline int32_t fg_word(const uint8_t* p, int i)
{
    int32_t v;
    __builtin_memcpy(&v, p + 4 * i, 4);
    return v;
}
inline float fg_fword(const uint8_t* p, int i)
{
    float v;
    __builtin_memcpy(&v, p + 4 * i, 4);
    return v;
}

struct FgRect {
    int x, y, w, h;
};

struct GlFg {
    int on, reproject, force;
    std::atomic<double> refresh_hz{0}, guest_hz{0};
    std::atomic<int> flip_vb{1};
    FgList l[kFgLists];
    int cur = 0, newer = -1, older = -1, pa = -1, pb = -1;
    FgRect buf[kFgBufs];
    int nbuf = 0, cur_buf = -1;
    int partial = 0, broken = 0;
    FgRaw* raw = nullptr;
    uint32_t nraw = 0, raw_cap = 0;
    // the source record waiting for its triangle
    int src_valid = 0;
    uint32_t src_ids[3];
    float src_sx[3], src_sy[3];
    int32_t src_xyz[9], src_h[3];
    // depth of the next triangle (kind 39)
    int dz_valid = 0;
    float dz[3];
    // fit and placement
    FgCamFit fit{};
    FgVertexPlace* verts = nullptr;
    uint32_t verts_cap = 0;
    float *px = nullptr, *py = nullptr;
    uint32_t pxy_cap = 0;
    FgEdgeGap margin[FG_MAX_VIEWS];
    int src_older = 0;
    // schedule
    int pending = 0, n = 0, k = 0;
    uint64_t t0 = 0, flip_ns = 0, step_ns = 0, due = 0;
    // previous present
    int have_last = 0, last_dx = 0, last_dy = 0;
    int vblanks = 0;
    // held real picture and its present record
    unsigned real_tex = 0, real_fbo = 0;
    int real_w = 0, real_h = 0;
    int real_kept = 0, capture_real = 0;
    uint8_t* real_p = nullptr;
    uint32_t real_p_bytes = 0, real_p_cap = 0;
    int real_kind = 0;
    // generation surfaces
    unsigned hr_tex = 0, hr_rb = 0, hr_fbo = 0;
    int hr_S = 0;
    // and for one native-wide surface (canvas width w_w at scale w_S)
    unsigned w_tex = 0, w_rb = 0, w_fbo = 0;
    int w_S = 0, w_w = 0;
    // the replay draws into the wide stand-in
    int wide_gen = 0;
    int drawing = 0;
    // failure bookkeeping
    FgBreaker brk{};
    int brk_init = 0;
    FgCeiling ceil{};
    int ceil_init = 0;
    FgCostEstimator cost{};
    int cost_init = 0;
    std::atomic<double> cost_ema_pub{0};
    std::atomic<int> late{0};
    std::atomic<const char*> hold_reason{nullptr};
    const char* hold_why = nullptr;
    std::atomic<uint64_t> hold_until{0};
    uint64_t last_gen_ns = 0;
    uint64_t bp_seen = 0, bp_ns_seen = 0, bp_tick_seen = 0;
    double swap_ema = 0, fit_s = 0, last_match_ms = 0;
    double gen_cpu_ms = 0;
    // GPU time of generated frames: a ring of queries, read at presents
    int qok = -1;
    unsigned q[kFgQueries] = {};
    uint64_t q_cpu[kFgQueries] = {};
    uint32_t qh = 0, qt = 0;
    double gen_gpu_ms = 0;
    std::atomic<uint32_t> gen_cost_seq{0};
    std::atomic<uint64_t> gen_measured{0}, gen_cost_ns{0};
    int last_slots = 0, last_n = 0;
    const char* noplan_why = nullptr;
    char noplan_buf[96];
    const char* reject_why = nullptr;
    // counters
    std::atomic<uint64_t> generated{0}, real_presents{0};
    uint64_t flips = 0, dups = 0, flushed = 0, skipped_plan = 0, rejected = 0, skip_unplaced = 0;
    uint64_t ignored_late = 0, ignored_bp = 0;
    uint64_t end_ahead = 0, end_bp = 0, end_phase = 0;
    uint64_t np_brk = 0, np_stale = 0, np_held = 0, np_room = 0;
    uint32_t trip_late = 0, trip_bp = 0, trip_behind = 0;
    uint32_t src_triangles = 0;
    uint64_t reproject_fallback = 0;
    double unplaced_limit = -1;
};
extern GlFg g_fg;
// The record as before any use; its storage freed (GL objects must be
// gone already).
void gl_fg_reset(void);

// The clock and queue readers; tests put their own in.
struct GlFgEnv {
    uint64_t (*now_ns)(void);
    int (*frames_ahead)(void);
    uint64_t (*backpressure_events)(void);
};
extern GlFgEnv g_fg_env;

// The reprojection method's GL resources, its z-map with the key it was
// built for, the two saved newer pictures, and its counters.
// A depth-and-identity map at twice the native size and the key of the
// frame it was drawn for.
struct GlRpZMap {
    unsigned tex, rb, fbo;
    int w, h;
    int64_t key = -1;
};
// One vertex of the newer frame by its source id: how it is placed.
struct GlRpVertexId {
    uint32_t id;
    uint8_t kind;
    int8_t view;
};
struct GlRp {
    int ready, failed, dbg;
    unsigned zprog, wprog, rprog, zvao, zvbo, evao;
    int z_usize, wu[12], ru[8];
    // [0] the newer frame's map, [1] the older frame's
    GlRpZMap zm[2];
    void* v;
    uint32_t nv, cap, zn;
    // frames warped from both maps, and the older map's builds
    uint64_t older_frames, builds2;
    GlRpVertexId* vm;
    uint32_t vm_n, vm_cap;
    unsigned ls_tex[2], ls_fbo[2];
    int ls_w[2], ls_h[2], ls_sw[2], ls_sh[2], ls_S[2];
    int ls_li[2] = {-1, -1};
    int ls_new;
    uint64_t frames, builds;
    double t_z, t_w;
    int noprev;
    // per primitive of the newer list: a matched HUD element that moves
    uint8_t* needle;
    uint32_t needle_n, needle_cap;
    int needle_li = -1;
    // view depth over screen depth of the newer frame, and its work array
    double pz_scale = 1.0;
    // where the 4:3 picture starts on the target (a wide canvas's margin)
    int xoff;
    float* pzr;
    uint32_t pzr_cap;
};
extern GlRp g_rp;
// programs and arrays; 0 (and the method switched to replay) when they
// cannot be built
int rp_resources(void);
void rp_free(void);
// the newer list's displayed picture kept for warping
void rp_snapshot(int list);
// 1 when primitive i of list L moves on its own (every vertex an object
// vertex of a view, one of them away from where its view's motion puts it
// in the other frame)
int rp_is_car(const FgList& L, uint32_t i);
// the in-between picture at t into the target's rectangle (x, y, w, h
// native pixels at scale S; the 4:3 picture xoff pixels in); 1, or 0 after
// a fallback
int fg_reproject(int newer, int older, double t, unsigned target, int x, int y, int w, int h, int xoff, int S);

// ---- lists (gl_fg_lists.cpp) ----
void fg_list_open(void);
// closes the current list at a real frame boundary and opens the next
void fg_rotate(void);
// every list invalid, the previous present forgotten, capture restarted
void fg_lists_restart(void);
// the executor's capture of one record it ran (render thread)
void fg_capture_record(int kind, int flags, const uint8_t* payload, uint32_t bytes);
// GL objects of frame generation deleted (context current)
void fg_free_surfaces(void);
// the internal-scale generation surface matches the current scale and,
// with wide set, the wide one the current canvas; 0 when one cannot be
// made (it is left absent)
int fg_surfaces_ensure(int wide);
void fg_surface_warm(unsigned fbo);
void fg_present_real(void);
void fg_trip(const char* reason);
void fg_blit2(unsigned read_fbo, unsigned draw_fbo, int sx, int sy, int tx, int ty, int w, int h);
void fg_breaker_setup(void);
void fg_ceiling_ensure(void);
void fg_cost_ensure(void);
// 1 when the window was copied into the held real picture instead of
// swapped (the swap path asks while capture is on)
int fg_capture_window(void);

// ---- generated-frame costs (gl_fg_tick.cpp) ----
// a generated frame's CPU cost (and GPU cost, when measured) into the
// estimator and the published totals
void fg_cost_publish(uint64_t cpu_ns, uint64_t gpu_ns);
// finished GPU timings of generated frames, in order, into the estimator
void fg_harvest_queries(void);

// ---- driver, tick, replay ----
// a present record with frame generation on (render thread)
void fg_drive_present(int kind, const uint8_t* payload, uint32_t bytes);
uint64_t fg_tick_now(uint64_t now_ns);
// other: the second real frame; base: the list drawn; t: base's placement
// time; objects_only after a reprojection: only what moves on its own and
// the moving HUD elements
void fg_replay(int other, int base, double t, int objects_only);
// ends a pending sequence, showing the held real picture
void fg_end_sequence(void);
// the render thread lets go of the context: a pending sequence ends and
// the lists recorded meanwhile are not trusted
void fg_context_leaving(void);
