// Handlers of the inspection commands over the GPU core, the renderers'
// live settings and rings, the widescreen engine, the precision layer and
// the geometry coprocessor, and the GP1 trace ring the server keeps for
// them.
#pragma once

#include <stdint.h>

extern "C" {

// GP1 trace ring: allocated when the server starts; nothing writes it yet.
#define DEBUG_GP1_TRACE 0x80000u
typedef struct DebugGp1Record {
    uint64_t seq;
    uint32_t val, func, pc, cpu_pc, ra, sp, a0, a1, sr, epc, frame;
} DebugGp1Record;
typedef struct DebugGp1Trace {
    DebugGp1Record *ring;
    uint64_t seq;
    uint32_t head;
} DebugGp1Trace;
extern DebugGp1Trace g_debug_gp1;
// At server start: the GP1 trace ring (zero-filled, counters reset).
void debug_gpu_start(void);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// GPU state and command stream
DEBUG_HANDLER(gpu_state)
DEBUG_HANDLER(vram_peek)
DEBUG_HANDLER(gpu_timeline)
DEBUG_HANDLER(sp_ring)
DEBUG_HANDLER(disp_ring)
DEBUG_HANDLER(gp1_dump)
DEBUG_HANDLER(gpu_opcodes)
DEBUG_HANDLER(gpu_ring_stats)
DEBUG_HANDLER(gpu_frame_dump)
DEBUG_HANDLER(capture_quads)
DEBUG_HANDLER(get_quads)
// renderer settings and rings (not in the cross build: no renderer there)
DEBUG_HANDLER(vk_perf)
DEBUG_HANDLER(gl_coh_ring)
DEBUG_HANDLER(gl_present_ring)
DEBUG_HANDLER(post_aa)
DEBUG_HANDLER(post_shader)
DEBUG_HANDLER(fmv_chroma)
DEBUG_HANDLER(texture_lod)
DEBUG_HANDLER(accurate_blending)
DEBUG_HANDLER(texture_filter)
DEBUG_HANDLER(bloom)
DEBUG_HANDLER(dithering)
DEBUG_HANDLER(gl_ws_ablate)
DEBUG_HANDLER(gl_interp)
DEBUG_HANDLER(gl_wide_fast)
DEBUG_HANDLER(gl_texwin_batch)
DEBUG_HANDLER(gl_fbo_peek)
DEBUG_HANDLER(gl_vram_diff)
// widescreen
DEBUG_HANDLER(ws_aspect_cone_site)
DEBUG_HANDLER(ws_margin)
DEBUG_HANDLER(ws_hud_mode)
DEBUG_HANDLER(ws_tag_stats)
DEBUG_HANDLER(ws_aspect)
DEBUG_HANDLER(ws_backdrop_ring)
DEBUG_HANDLER(ws_ui_groups)
DEBUG_HANDLER(ws_backdrop_margin)
DEBUG_HANDLER(ws_backdrop_stretch)
DEBUG_HANDLER(ws_dbg_stretch)
DEBUG_HANDLER(ws_far_threshold)
DEBUG_HANDLER(ws_dome)
DEBUG_HANDLER(ws_dome_probe)
DEBUG_HANDLER(ws_census)
// precision layer and geometry coprocessor
DEBUG_HANDLER(geom_correction)
DEBUG_HANDLER(pgxp)
DEBUG_HANDLER(pgxp_tri_ring)
DEBUG_HANDLER(pgxp_store_ring)
DEBUG_HANDLER(pgxp_shadow)
DEBUG_HANDLER(pgxp_miss_ring)
DEBUG_HANDLER(nclip_stats)
DEBUG_HANDLER(gte_state)
DEBUG_HANDLER(gte_ring_dump)
DEBUG_HANDLER(gte_intpl_dump)
DEBUG_HANDLER(gte_frame_stats)
DEBUG_HANDLER(gte_latch_dump)
#undef DEBUG_HANDLER

}  // extern "C"
