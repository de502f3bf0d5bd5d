// The one record of the OpenGL render-pass units (transaction, surfaces
// and journal, generations, stereo pairs) and the surface helpers they
// share. GL thread only.
#pragma once
#include <stdint.h>

#include <vector>

#include "core/render_pass.h"
#include "gpu/gl_present_rules.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_state.h"

// A colour surface with an optional depth-stencil renderbuffer.
struct GlPassSurface {
    unsigned tex, rb, fbo;
    int w, h;
};

// What the renderer tracks besides pixels, saved at begin.
struct GlPassTracking {
    GlBox pack_dirty, stencil_stale, cpu_dirty;
    GlBox up_rects[kGlUploadRects];
    int up_n, gpu_dirty, stencil_valid;
    uint64_t present_dirty[32];
    int force_remaining, last_path;
    GlRect last;
};

struct GlPassState {
    int active, local, kind;
    int x, y, w, h;
    int force_refuse = -1, verify = -1;
    uint64_t allocs, allocs_begin;
    uint32_t leaks;
    uint64_t journaled;
    uint64_t local_commits;
    // the backup
    int pb_valid, pb_x, pb_y, pb_w, pb_h, pb_scale;
    uint64_t pb_reused;
    GlPassSurface pb_hr, pb_raw;
    // the wide target whose key is the rectangle's x: its framebuffer (0
    // none), its scale then, and rows y..y+h over its whole width
    unsigned pb_wide_src;
    int pb_wide_scale;
    GlPassSurface pb_wide;
    std::vector<uint16_t> pb_cpu;
    GlPassTracking pb_track;
    // the journal: CPU pixels in the core's record, surfaces here
    RenderPassVramJournal pj_cpu;
    GlPassSurface pj_hr[RENDER_PASS_JOURNAL_ENTRIES], pj_raw[RENDER_PASS_JOURNAL_ENTRIES];
    // verification
    int pv_ok = 1;
    uint64_t pv_cpu_hash;
    std::vector<uint8_t> pv_hr, pv_hr_after;
    std::vector<uint16_t> pv_raw, pv_raw_after;
    GlPassBeginDiag diag;
};

extern GlPassState g_glpass;

// (Re)makes s as a w x h texture of the given formats (with a
// DEPTH24_STENCIL8 renderbuffer when depth) and its framebuffer; 1 at once
// when it already has that size. Errors go into the begin record.
int pass_make_color_fbo(GlPassSurface* s, int w, int h, unsigned internal_format, unsigned format, unsigned type,
                        int depth);
void pass_surface_free(GlPassSurface* s);
// One nearest blit of mask (colour, stencil) with the scissor off; both
// bindings reset to 0. High-resolution tiles queued are drawn first.
void pass_blit(unsigned read_fbo, unsigned draw_fbo, int sx, int sy, int dx, int dy, int w, int h, unsigned mask);
// The pass rectangle of the scaled surface (RGBA bytes) and of the raw
// surface (16-bit words).
void pass_verify_read(std::vector<uint8_t>* hr, std::vector<uint16_t>* raw);
// The open batches and queued CPU uploads drawn, counted at site.
void pass_flush(int site);
// Saves and puts back the tracking state.
void pass_tracking_save(GlPassTracking* t);
void pass_tracking_restore(const GlPassTracking* t);
// Ends the transaction on the GL side (nothing when none is open).
void transaction_restore_ex(int keep);
