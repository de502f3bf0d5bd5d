// Temporal blending's host side (see host_gl_interp.h).
#include "host/present/host_gl_interp.h"

#include "gpu/gl_interp.h"
#include "gpu/present_neighbours.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/present/host_gl_cadence_neighbours.h"

namespace {

// Binds the interpolation schedule and the flip tracker, which work on a state passed to them, to
// one static instance of each, so that they fit table entries without a state argument. The fill
// function puts these wrappers into the presenter's row and the blending calls into the cadence
// row. Both rows thus drive the same renderer, while the schedule's position lives here between
// calls.
InterpolationSchedule s_schedule;
FrameFlipTracker s_flip = {0, 1, 0};

void schedule_reset() { frame_interpolation_schedule_reset(&s_schedule); }
int schedule_begin(double now, uint64_t freq, double guest_hz, double target_hz, double b0, double b1)
{
    return frame_interpolation_schedule_begin_phase(&s_schedule, now, freq, guest_hz, target_hz, b0, b1);
}
int schedule_next(double now, double* t, double* blend)
{
    return frame_interpolation_schedule_next(&s_schedule, now, t, blend);
}
double schedule_end() { return frame_interpolation_schedule_end(&s_schedule); }
// Reads the schedule without advancing it. Each output may be null, and those given are written
// even when the result is 0; it is 1 only when both the host period and the frame end are above
// zero, so a caller should test it before using the times.
int schedule_info(double* next, double* period, double* start, double* end)
{
    if (next) *next = s_schedule.next_present;
    if (period) *period = s_schedule.host_period;
    if (start) *start = s_schedule.frame_start;
    if (end) *end = s_schedule.frame_end;
    return s_schedule.host_period > 0 && s_schedule.frame_end > 0;
}
int schedule_due(double now, double latest, double* t)
{
    return frame_interpolation_schedule_due(&s_schedule, now, latest, t);
}
void schedule_consume() { frame_interpolation_schedule_consume(&s_schedule); }
void flip_reset() { frame_flip_tracker_reset(&s_flip); }
void flip_vblank(int flip, double* phase, double* next) { frame_flip_tracker_vblank(&s_flip, flip, phase, next); }

// The blend and the source kind the mods chose go with every configuration.
void set_interpolation(int enable, double host_hz, double target_hz, double guest_hz, int mode)
{
    gl_renderer_set_interpolation(enable, host_hz, target_hz, guest_hz, mode);
    gl_renderer_set_interpolation_source(g_frame_interpolation_source);
}
void set_blend(int blend) { gl_renderer_set_interpolation_blend(blend); }

} // namespace

// Either row may be null and is then skipped. Entries not named here, such as the swap interval
// and the render thread's, keep what the caller's row already held, so the caller must start from
// a complete row.
void host_gl_interp_fill(GpuPresentNeighbours* up, HostGlCadenceNeighbours* cadence)
{
    if (up) {
        up->interp_schedule_reset = schedule_reset;
        up->interp_schedule_begin = schedule_begin;
        up->interp_schedule_next = schedule_next;
        up->interp_schedule_end = schedule_end;
        up->interp_schedule_info = schedule_info;
        up->interp_schedule_due = schedule_due;
        up->interp_schedule_consume = schedule_consume;
        up->frame_flip_reset = flip_reset;
        // Goes in without a wrapper, unlike the other two flip entries, which need the tracker
        // instance.
        up->frame_flip_is_new_frame = frame_flip_is_new_frame;
        up->frame_flip_vblank = flip_vblank;
    }
    if (cadence) {
        cadence->gl_interpolation_owns_cadence = gl_renderer_interpolation_owns_cadence;
        cadence->gl_set_interpolation = set_interpolation;
        cadence->gl_set_interpolation_blend = set_blend;
        cadence->gl_set_interpolation_suspended = gl_renderer_set_interpolation_suspended;
    }
}
