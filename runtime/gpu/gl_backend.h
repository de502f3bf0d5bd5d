// GL_BACKEND: the OpenGL back end's slot table, and the interim VRAM upload
// that brings CPU-written rectangles onto the GL surface.
#pragma once
#include "gpu/render_backend.h"

extern "C" const RenderBackend GL_BACKEND;

// Queues an inclusive VRAM rectangle for upload from the CPU copy.
void gl_upload_queue(int x0, int y0, int x1, int y1);
// Uploads what is queued (colour and mask stencil) before GL draws over it.
void flush_cpu_upload(void);
// A line as a one-pixel-thick parallelogram: six six-float vertices from two.
void line_to_quad(const float* a, const float* b, float* out);
