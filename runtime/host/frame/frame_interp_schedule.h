// Timing arithmetic of presentation-only frame interpolation: the schedule
// that lays the presents of one guest frame on a grid of host periods with
// a time and blend factor each, the tracker that learns how many host
// VBlanks a guest frame lasts, and the mod settings that switch it on.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct InterpolationSchedule {
    double anchor_end;
    double next_present;
    double frame_start;
    double frame_end;
    double host_period;
    double blend_start;
    double blend_end;
} InterpolationSchedule;

typedef struct FrameFlipTracker {
    uint32_t vblanks;
    uint32_t vblanks_per_frame;
    uint32_t flips;
} FrameFlipTracker;

extern int32_t g_frame_interpolation;
extern uint32_t g_frame_interpolation_fps;
extern int32_t g_frame_interpolation_blend;
extern int32_t g_frame_interpolation_source;

void frame_interpolation_schedule_reset(InterpolationSchedule* s);
int frame_interpolation_schedule_begin_phase(InterpolationSchedule* s, double now, uint64_t ticks_per_second,
                                             double guest_hz, double host_hz, double blend_start, double blend_end);
int frame_interpolation_schedule_begin(InterpolationSchedule* s, double now, uint64_t ticks_per_second,
                                       double guest_hz, double host_hz);
int frame_interpolation_schedule_next(InterpolationSchedule* s, double now, double* time_out, double* blend_out);
int frame_interpolation_schedule_due(InterpolationSchedule* s, double now, double latest, double* time_out);
void frame_interpolation_schedule_consume(InterpolationSchedule* s);
double frame_interpolation_schedule_end(const InterpolationSchedule* s);

void frame_flip_tracker_reset(FrameFlipTracker* t);
int frame_flip_is_new_frame(int size_changed, int no_capture, int flip_hint, int32_t x, int32_t y, int32_t last_x,
                            int32_t last_y);
uint32_t frame_flip_tracker_vblank(FrameFlipTracker* t, int flip, double* phase, double* next_phase);

int psx_mod_set_frame_interpolation(uint32_t rate);
int psx_mod_set_frame_interpolation_blend(uint32_t blend);
int psx_mod_set_frame_interpolation_source(uint32_t source);

#ifdef __cplusplus
}
#endif
