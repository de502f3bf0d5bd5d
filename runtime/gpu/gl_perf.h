// The OpenGL renderer's per-frame cost aggregates: every real frame the
// renderer presents is timed on the GPU with timestamp queries (they never
// collide with the time-elapsed queries of the render thread or of frame
// generation), read back a few frames later without waiting, and folded
// into sums and maxima per frame class. Only the context's owner touches
// the record.
#pragma once
#include <stdint.h>

// The GPU costs are spans on the GPU's clock: scene from the end of the
// previous present to the start of this one, present over the present's
// own commands and swap.
struct GlPerfAggregate {
    uint64_t n;
    double total_ms_sum, total_ms_max;
    double emu_cpu_ms_sum;
    double present_wall_ms_sum;
    double scene_gpu_ms_sum, scene_gpu_ms_max;
    double present_gpu_ms_sum, present_gpu_ms_max;
    double prims_sum;
    double mirror_gpu_ms_sum, mirror_gpu_ms_max;
    double mirror_passes_sum;
    double cpu_flush_ms_sum, cpu_wide_ms_sum;
    double batches_sum, wide_sets_sum, fbo_creates_sum;
};

// Per frame, before the presented picture is drawn and after its swap;
// wide is 1 for a frame shown from the wide canvas, 0 for a 4:3 frame.
void gl_perf_present_begin(void);
void gl_perf_present_end(int wide);
// Forgets the queries (their context is gone) and the aggregates.
void gl_perf_reset(void);

// Mirror passes drawn into the wide canvas (one per batch).
extern uint64_t g_gl_perf_mirror_passes;

// cls 1 wide frames, 0 4:3 frames, anything else all; returns the samples.
// Results not yet back from the GPU are collected first, without waiting.
uint64_t gl_renderer_perf_aggregate(int cls, GlPerfAggregate* out);
// Primitives counted since start; the textured share through share.
uint64_t gl_renderer_perf_prim_split(double* share);
