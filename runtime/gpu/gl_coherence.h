// VRAM coherence of the OpenGL back end between the scaled surface, the
// raw surface of native words that textured draws sample, and the CPU
// copy: packing the surface into native words where a draw is about to
// sample what GL drew, and reading GL's pixels back into the CPU copy
// before anything reads it.
#pragma once

// Brings the raw surface up to date inside the pack-dirty box.
void gl_pack_flush(void);
// Packs first when a draw would sample the pack-dirty box: the page at
// (page x, page y) of colour depth 0, 1 or 2 (page x -1: only the CLUT),
// or in depths 0 and 1 the CLUT row segment at (clut x, clut y).
void gl_flush_pack_if_sampling(int page_x, int page_y, int depth, int clut_x, int clut_y);
// Reads GL-drawn pixels back into the CPU copy; nothing while the CPU
// copy is authoritative (dual raster).
void gl_ensure_cpu(void);
