// The deferred draw queue of the OpenGL back end: each batch, once drawn
// onto the VRAM surface, is kept with its vertices and state and drawn
// into the high-resolution window tiles and its native-wide target later,
// at the next flush point (anything that reads, clears, resizes or rebinds
// those surfaces, or changes what a queued batch samples), so that each
// surface is bound once per flush instead of once per batch. Outside the
// window the wide pass is queued only for triangle batches and only while
// PSX_GL_WIDE_QUEUE does not start with '0'.
#pragma once
#include <stddef.h>

#include "gpu/gl_hires.h"
#include "gpu/gl_wide.h"

struct GlHqEntry {
    int kind;       // GL_WIDE_FLAT (6 floats a vertex) or GL_WIDE_TEX (27)
    int primitive;  // GL_TRIANGLES or GL_LINES
    int blend;      // flat: blend mode, -1 opaque; textured: unused (per vertex)
    int set_mask, check_mask;
    unsigned texture, palette; // textured: units 0 and 1
    unsigned hd_texture;       // textured: the replacement image on unit 2, 0 none
    size_t first;   // first float in the store
    int count;      // vertices
    GlHiwPass tiles;
    GlWidePass wide;
};

struct GlHq {
    GlHqEntry* e;
    int n, cap;
    float* v;
    size_t vn, vcap;
    int wide_queue = -1; // switch read once; -1 not yet
    int replaying;
    uint64_t cmds, flushes, direct;
};
extern GlHq g_glhq;

// The record as before any entry, its memory freed.
void gl_hq_reset(void);
// A batch's tile and wide passes: queued, or drawn at once when the queue
// is not used for it or cannot take it (the queue is flushed first, so
// that every surface sees its batches in order).
void gl_hq_submit(const GlHqEntry& e, const float* v);
// Draws every queued entry into the tiles, then into the wide surfaces,
// and empties the queue.
void hiw_flush_queue(void);
inline int gl_hq_pending(void) { return g_glhq.n; }
