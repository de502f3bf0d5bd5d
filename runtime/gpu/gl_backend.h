// GL_BACKEND: the OpenGL back end's slot table, the VRAM upload that brings
// CPU-written rectangles onto the GL surface, and the draw bookkeeping.
#pragma once
#include "gpu/render_backend.h"

extern "C" const RenderBackend GL_BACKEND;

// Queues an inclusive VRAM rectangle for upload from the CPU copy (clamped
// to VRAM; merged with a queued one it contains, is contained by, or
// extends along the same rows or columns; a full queue is uploaded first).
void gl_upload_queue(int x0, int y0, int x1, int y1);
// Queues a transfer's w x h rectangle, split where it wraps at the edges.
void gl_upload_transfer(int x, int y, int w, int h);
// Uploads what is queued (colour and mask stencil) before GL draws over it.
void flush_cpu_upload(void);
// The blit program drawing onto the scaled surface from src_tex (scissor
// on, blending off, its vertex array bound), and the two triangles over
// [x0, x1) x [y0, y1) in VRAM pixels streamed for it.
void gl_blit_begin(unsigned src_tex, int maskset, int src_div);
void gl_blit_quad(int x0, int y0, int x1, int y1);
// Draw bookkeeping of one primitive's inclusive box: the coherence boxes
// grow by it (clipped to the draw area).
void gl_note_draw_box(int x0, int y0, int x1, int y1);
// A triangle attribute as the console steps it: per pixel (4096 a0 + 2048
// + gx (x - x0) + gy (y - y0)) >> 12, gradients truncated to 1/4096. out
// gets each vertex's value less the sample offset (gl_sample.h), in
// attribute units, so that GL's linear interpolation at a fragment gives
// the console's value at its pixel.
void gl_plane_at_vertices(const int* xs, const int* ys, const int* attr, double* out);
// A line as a one-pixel-thick parallelogram: six six-float vertices from two.
void line_to_quad(const float* a, const float* b, float* out);
