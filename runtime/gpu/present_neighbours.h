// What the OpenGL presenter needs from the areas above gpu, as a row the
// host installs: the screenshot handshake and the file writer, the overlay
// images drawn over every present (message box, volume bar, rewind strip,
// menu) with the host's draw callbacks, the latency marks and the video
// telemetry, the host frame number for the present log, and temporal
// blending's schedule and flip tracker. The neutral row answers "no shot
// pending, no strip, no overlay, no schedule" and drops the rest.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef struct GpuPresentNeighbours {
    // screenshots: 1 and the path when one is pending
    int (*shot_take)(char* path, size_t size);
    // RGB rows top first into the screenshots folder; 1 when written
    int (*shot_write_png)(const char* path, int w, int h, const uint8_t* rgb);
    void (*shot_done)(int ok);
    // overlay images: 1 with 32-bit 0xAARRGGBB pixels, rows top first
    int (*osd_image)(const uint32_t** pixels, int* w, int* h);
    int (*osd_volume_image)(const uint32_t** pixels, int* w, int* h);
    int (*rewind_image)(const uint32_t** pixels, int* w, int* h);
    float (*rewind_slide)(void);
    int (*menu_image)(const uint32_t** pixels, int* w, int* h);
    int (*osd_needs_present)(void);
    void (*osd_present_done)(void);
    void (*hud_draw)(int w, int h);
    void (*overlay_draw)(int w, int h);
    // diagnostics
    void (*latency_mark)(uint32_t point);
    void (*telemetry_present)(int status);
    void (*telemetry_compose)(int presenter, int scale, int src_w, int src_h, int win_w, int win_h, int dst_w,
                              int dst_h);
    uint32_t (*frame_count)(void);
    // temporal blending: the host's interpolation schedule (one instance,
    // kept by the host) and its guest frame-flip tracker
    void (*interp_schedule_reset)(void);
    int (*interp_schedule_begin)(double now, uint64_t ticks_per_second, double guest_hz, double target_hz,
                                 double blend_start, double blend_end);
    int (*interp_schedule_next)(double now, double* time, double* blend);
    double (*interp_schedule_end)(void);
    // the interval in force (0 when none): next present, host period,
    // frame start and end; a present due by now no later than latest, and
    // taking it
    int (*interp_schedule_info)(double* next_present, double* host_period, double* frame_start, double* frame_end);
    int (*interp_schedule_due)(double now, double latest, double* time);
    void (*interp_schedule_consume)(void);
    void (*frame_flip_reset)(void);
    int (*frame_flip_is_new_frame)(int size_changed, int no_capture, int flip_hint, int32_t x, int32_t y,
                                   int32_t last_x, int32_t last_y);
    void (*frame_flip_vblank)(int flip, double* phase, double* next_phase);
} GpuPresentNeighbours;

// The row in force (never null).
const GpuPresentNeighbours* gpu_present_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void gpu_present_neighbours_set(const GpuPresentNeighbours* row);
const GpuPresentNeighbours* gpu_present_neighbours_neutral(void);
