// Interpolation schedule, frame-flip tracker and the mod settings.
#include "host/frame/frame_interp_schedule.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "host/frame/frame_pacing.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"

extern "C" {
// Turns guest frames into a series of present times with blend factors, on a grid of host periods
// that runs on from one guest frame to the next. A begin call sets the span of a guest frame;
// presents are then drawn with next, or looked up with due and confirmed with consume. The flip
// tracker yields start and end phases for guest frames lasting several VBlanks, in the form the
// phased begin takes. The mod setters check a value before storing it in these globals.
int32_t g_frame_interpolation;
// Presents per second; 0 follows the display's refresh rate.
uint32_t g_frame_interpolation_fps;
int32_t g_frame_interpolation_blend;
int32_t g_frame_interpolation_source;
}

namespace {

// Indexed by the blend setting, so the order and count must match the range its setter accepts.
const char* const kBlendNames[] = {"linear crossfade", "motion-adaptive clarity",
                                   "hold (render passes supply in-between frames)"};
const char* const kSourceNames[] = {"every guest VBlank", "guest frame flips"};

double dmin(double a, double b) { return a < b ? a : b; }
double dmax(double a, double b) { return a > b ? a : b; }

} // namespace

extern "C" {

void frame_interpolation_schedule_reset(InterpolationSchedule* s)
{
    if (s) memset(s, 0, sizeof *s);
}

// Times are in clock ticks. With 1000000 ticks a second, a 50 Hz guest and a 100 Hz host, a first
// call at 100000 spans 100000 to 120000 and puts the first present at 110000.
int frame_interpolation_schedule_begin_phase(InterpolationSchedule* s, double now, uint64_t freq, double guest_hz,
                                             double host_hz, double b0, double b1)
{
    if (!s) return 0;
    const double f = (double)freq;
    // Both periods must be at least one tick and the guest no faster than the host. A refusal
    // clears the schedule, and the zero host period then makes next and due return 0.
    if (freq == 0 || !isfinite(guest_hz) || !isfinite(host_hz) || guest_hz < 1 || guest_hz > host_hz ||
        guest_hz > 1000 || host_hz > 1000 || f / guest_hz < 1 || f / host_hz < 1) {
        frame_interpolation_schedule_reset(s);
        return 0;
    }
    const double g = f / guest_hz, h = f / host_hz;
    // Continues from the previous end while now is at most one guest period before it or four
    // after it, so call jitter does not move the frames. Outside that window the schedule starts
    // afresh at now.
    if (s->anchor_end > 0 && s->anchor_end <= now + g && now <= s->anchor_end + 4 * g) {
        s->frame_start = s->anchor_end;
        s->frame_end = s->anchor_end + g;
    } else {
        s->frame_start = now;
        s->frame_end = now + g;
        s->next_present = now + h;
    }
    s->anchor_end = s->frame_end;
    s->host_period = h;
    if (b0 > 0) {
        s->blend_start = dmin(1, b0);
        // The end never falls below the start: 0.5 and 0.25 give a constant 0.5.
        s->blend_end = b1 > 0 ? dmax(s->blend_start, dmin(1, b1)) : s->blend_start;
    } else {
        s->blend_start = 0;
        s->blend_end = b1 > 0 ? dmin(1, b1) : 0;
    }
    // Skips missed slots by whole periods, which keeps the grid's phase. With the next slot at
    // 110000, a period of 10000 and now at 135000, it moves to 130000.
    if (now >= s->next_present + h) s->next_present += floor((now - s->next_present) / h) * h;
    return 1;
}

int frame_interpolation_schedule_begin(InterpolationSchedule* s, double now, uint64_t freq, double guest_hz,
                                       double host_hz)
{
    return frame_interpolation_schedule_begin_phase(s, now, freq, guest_hz, host_hz, 0, 1);
}

int frame_interpolation_schedule_next(InterpolationSchedule* s, double now, double* time_out, double* blend_out)
{
    // The half tick keeps a slot that rounding has pushed just past the frame's end.
    if (!s || s->host_period <= 0 || s->next_present > s->frame_end + 0.5) return 0;
    const double slot = s->next_present;
    s->next_present += s->host_period;
    // A late caller gets the blend for the actual time: in a frame from 100000 to 120000, slot
    // 110000 asked for at 115000 gives position 0.75, not 0.5.
    const double t = floor(dmin(dmax(now, slot), s->frame_end) + 0.5);
    const double len = s->frame_end - s->frame_start;
    double pos = len > 0 ? (t - s->frame_start) / len : 1;
    pos = dmin(1, dmax(0, pos));
    if (time_out) *time_out = t;
    if (blend_out) *blend_out = s->blend_start + (s->blend_end - s->blend_start) * pos;
    return 1;
}

int frame_interpolation_schedule_due(InterpolationSchedule* s, double now, double latest, double* time_out)
{
    if (!s || s->host_period <= 0 || s->next_present <= 0) return 0;
    // Drops all but the newest slot that neither now nor latest precedes. From 110000 with a
    // period of 10000, now 135000 and latest 125000 select 120000. That slot stays pending until
    // consume is called.
    while (s->next_present + s->host_period <= now && s->next_present + s->host_period <= latest)
        s->next_present += s->host_period;
    if (s->next_present <= now && s->next_present <= latest) {
        if (time_out) *time_out = floor(s->next_present + 0.5);
        return 1;
    }
    return 0;
}

void frame_interpolation_schedule_consume(InterpolationSchedule* s)
{
    if (s) s->next_present += s->host_period;
}

double frame_interpolation_schedule_end(const InterpolationSchedule* s)
{
    if (!s || !(s->frame_end > 0)) return 0;
    return floor(s->frame_end + 0.5);
}

void frame_flip_tracker_reset(FrameFlipTracker* t)
{
    if (!t) return;
    t->vblanks = 0;
    t->vblanks_per_frame = 1;
    t->flips = 0;
}

int frame_flip_is_new_frame(int size_changed, int no_capture, int flip_hint, int32_t x, int32_t y, int32_t last_x,
                            int32_t last_y)
{
    return size_changed || no_capture || flip_hint || x != last_x || y != last_y;
}

// Returns how many VBlanks the current frame had already covered, 0 on a flip. With a flip every
// second VBlank the phases settle at 0 to 0.5, then 0.5 to 1; a further VBlank without a flip
// stays at 1.
uint32_t frame_flip_tracker_vblank(FrameFlipTracker* t, int flip, double* phase, double* next_phase)
{
    double p = 0, np = 1;
    uint32_t before = 0;
    if (t) {
        // Lets a zero-filled tracker work without a division by zero.
        if (t->vblanks_per_frame == 0) t->vblanks_per_frame = 1;
        const double per = t->vblanks_per_frame;
        if (flip) {
            // The first flip only starts the count, since the frame before it may have been seen
            // in part. From the second on, the count is the frame's length, held to 4.
            if (t->flips >= 1) {
                uint32_t n = t->vblanks ? t->vblanks : 1;
                t->vblanks_per_frame = n > 4 ? 4 : n;
            }
            // Stops at the maximum; wrapping to 0 would make the next flip look like the first.
            if (t->flips != 0xFFFFFFFFu) ++t->flips;
            p = 0;
            np = 1.0 / t->vblanks_per_frame;
            // The VBlank of the flip is itself the first of the new frame.
            t->vblanks = 1;
        } else if (t->vblanks == 0) {
            p = 0;
            np = 1.0 / per;
            t->vblanks = 1;
        } else {
            p = dmin(1, t->vblanks / per);
            np = dmin(1, (t->vblanks + 1) / per);
            before = t->vblanks;
            if (t->vblanks < 65535) ++t->vblanks;
        }
    }
    if (phase) *phase = p;
    if (next_phase) *next_phase = np;
    return before;
}

int psx_mod_set_frame_interpolation(uint32_t rate)
{
    if (rate != 0 && (rate < 60 || rate > 1000)) {
        fprintf(stderr, "kelvanite: mod rejected invalid interpolated frame rate %u FPS\n", rate);
        return 0;
    }
    // Reached only with an accepted rate, so a refusal leaves the settings alone. Rate 0 also
    // switches interpolation on.
    g_video_renderer = 1;
    g_video_vsync = 0;
    host_mod_neighbours()->mod_note_vsync_forced_off();
    g_frame_interpolation_fps = rate;
    g_frame_interpolation = 1;
    if (rate > 0)
        printf("kelvanite: mod selected presentation-only temporal blending at %u presents/s; guest timing remains "
               "stock (no motion vectors)\n",
               rate);
    else
        printf("kelvanite: mod selected display-refresh presentation-only temporal blending; guest timing remains "
               "stock (no motion vectors)\n");
    return 1;
}

int psx_mod_set_frame_interpolation_blend(uint32_t blend)
{
    if (blend > 2) {
        fprintf(stderr, "kelvanite: mod rejected invalid frame-interpolation blend %u\n", blend);
        return 0;
    }
    g_frame_interpolation_blend = (int32_t)blend;
    // The blend goes to the GL side at once, while the source setting is only stored.
    host_gl_cadence_neighbours()->gl_set_interpolation_blend((int)blend);
    printf("kelvanite: frame-interpolation blend = %s\n", kBlendNames[blend]);
    return 1;
}

int psx_mod_set_frame_interpolation_source(uint32_t source)
{
    if (source > 1) {
        fprintf(stderr, "kelvanite: mod rejected invalid frame-interpolation source %u\n", source);
        return 0;
    }
    g_frame_interpolation_source = (int32_t)source;
    printf("kelvanite: frame-interpolation source = %s\n", kSourceNames[source]);
    return 1;
}

} // extern "C"
