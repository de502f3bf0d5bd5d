// The OpenGL renderer's public operations: context set-up and shut-down,
// the swap interval and the dual-raster switch. The back-end table it
// registers is GL_BACKEND (gl_backend.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

struct PsxSdlWindow;

// 1 when the whole pipeline is ready (and GL_BACKEND registered), 0 when
// OpenGL cannot be used: the renderer then holds no context.
int gl_renderer_init_context(PsxSdlWindow* window);
// Releases everything; safe after a failed init or none.
void gl_renderer_shutdown(void);
void gl_renderer_set_swap_interval(int interval);
int gl_renderer_get_swap_interval(void);
// Dual raster: the software rasteriser keeps the CPU copy of VRAM exact at
// 1x while GL draws at scale. Returns the new value.
int gl_renderer_set_cpu_auth_dual(int on);
int gl_renderer_ready(void);
// After a save state (or rollback snapshot) replaced the CPU copy: all of
// VRAM goes up onto the GL surfaces at once and nothing GL drew before is
// read back. 1 when the CPU copy is authoritative (dual raster), 0
// otherwise or without a pipeline.
int gl_renderer_restage_vram_after_savestate(void);
// Every part of VRAM counts as changed for the next present.
void gl_renderer_invalidate_present(void);
// The scaled picture of a VRAM rectangle (S w x S h pixels, B G R A bytes,
// rows top-down, alpha 0xFF): read into tight rows, 0 on any failure; or
// captured at stride bytes a row, falling back to the software
// rasteriser's picture where the surface cannot serve it.
int gl_renderer_read_display_hires(int x, int y, int w, int h, uint32_t* out, size_t capacity, int* out_w,
                                   int* out_h);
int gl_renderer_capture_display_hires(uint32_t* out, int stride, int x, int y, int w, int h);
