// The console's fill (a solid 15-bit colour, mask bits cleared, no draw
// area, no mask test) and VRAM-to-VRAM copy (mask bits honoured) on the
// GL surface, colour and stencil, wrapping at the VRAM edges.
#pragma once
#include <stdint.h>

void gl_fill_rect(int x, int y, int w, int h, uint16_t colour);
void gl_copy_rect(int sx, int sy, int dx, int dy, int w, int h);

// A piece of a rectangle that does not wrap.
struct GlVramSeg {
    int x, y, w, h; // VRAM position and size
    int ox, oy;     // offset inside the whole rectangle
};
// A w x h rectangle at (x, y), w <= 1024 and h <= 512, cut at the right
// and bottom edges: main, right-wrapped, bottom-wrapped, corner; the count.
int gl_vram_split(int x, int y, int w, int h, GlVramSeg* out);
