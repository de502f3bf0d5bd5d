// The console's fill (a solid 15-bit colour, mask bits cleared, no draw
// area, no mask test) and VRAM-to-VRAM copy (mask bits honoured) on the
// GL surface, colour and stencil, wrapping at the VRAM edges.
#pragma once
#include <stdint.h>

void gl_fill_rect(int x, int y, int w, int h, uint16_t colour);
void gl_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
