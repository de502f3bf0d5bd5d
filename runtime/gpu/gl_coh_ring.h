// The OpenGL back end's coherence log: one record per flush, fill, copy,
// pack, read-back, upload, peek or comparison of VRAM between the scaled
// surface and the CPU copy, in a ring of the newest 65536, for the
// inspection server.
#pragma once
#include <stdint.h>

enum GlCohKind {
    GL_COH_FLUSH = 1,
    GL_COH_FILL = 2,
    GL_COH_COPY_SRC = 3,
    GL_COH_COPY = 4,
    GL_COH_DRAW = 5,
    GL_COH_PACK = 6,
    GL_COH_ENSURE = 7,
    GL_COH_PRESENT = 8,
    GL_COH_UPLOAD = 9,
    GL_COH_PEEK = 10,
    GL_COH_DIFF = 11,
};

struct GlCohRecord {
    uint32_t frame;
    uint8_t kind;
    int16_t x1, y1, x2, y2;
};
enum { GL_COH_RING = 65536 };

// Inclusive box of VRAM pixels.
void gl_coh_record(int kind, int x1, int y1, int x2, int y2);
uint64_t gl_renderer_coh_total(void);
// 1 and record n while it is kept.
int gl_renderer_coh_get(uint64_t n, GlCohRecord* out);
// "flush" ... "diff", "?" for any other kind.
const char* gl_coh_kind_name(int kind);
