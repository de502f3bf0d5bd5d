// The neutral row of the OpenGL presenter's upward table.
#include "gpu/present_neighbours.h"

namespace {

int no_shot(char*, size_t) { return 0; }
int no_write(const char*, int, int, const uint8_t*) { return 0; }
void ignore_int(int) {}
int no_image(const uint32_t** px, int* w, int* h)
{
    // Each output may be null; the others are still cleared, so a caller that skips the result
    // sees an empty 0x0 image.
    if (px) *px = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
float hidden() { return 0.0f; }
int no() { return 0; }
void nothing() {}
void ignore_size(int, int) {}
void ignore_mark(uint32_t) {}
void ignore_compose(int, int, int, int, int, int, int, int) {}
uint32_t frame_zero() { return 0; }
int no_begin(double, uint64_t, double, double, double, double) { return 0; }
int no_next(double, double*, double*) { return 0; }
double no_end() { return 0.0; }
int no_info(double* a, double* b, double* c, double* d)
{
    double* v[4] = {a, b, c, d};
    for (double* p : v)
        if (p) *p = 0.0;
    return 0;
}
// Leaves the time unwritten, so it means something only after a nonzero result.
int none_due(double, double, double*) { return 0; }
// With no tracker to compare positions, every call reports a new frame.
int always_new(int, int, int, int32_t, int32_t, int32_t, int32_t) { return 1; }
void whole_frame(int, double* phase, double* next)
{
    // Phase 0 to 1 spans one whole frame, whatever the flip argument.
    if (phase) *phase = 0.0;
    if (next) *next = 1.0;
}

// Fills every slot; one left out would be a null function pointer.
const GpuPresentNeighbours kNeutral = {
    .shot_take = no_shot,
    .shot_write_png = no_write,
    .shot_done = ignore_int,
    .osd_image = no_image,
    .osd_volume_image = no_image,
    .rewind_image = no_image,
    .rewind_slide = hidden,
    .menu_image = no_image,
    .osd_needs_present = no,
    .osd_present_done = nothing,
    .hud_draw = ignore_size,
    .overlay_draw = ignore_size,
    .latency_mark = ignore_mark,
    .telemetry_present = ignore_int,
    .telemetry_compose = ignore_compose,
    .frame_count = frame_zero,
    .interp_schedule_reset = nothing,
    .interp_schedule_begin = no_begin,
    .interp_schedule_next = no_next,
    .interp_schedule_end = no_end,
    .interp_schedule_info = no_info,
    .interp_schedule_due = none_due,
    .interp_schedule_consume = nothing,
    .frame_flip_reset = nothing,
    .frame_flip_is_new_frame = always_new,
    .frame_flip_vblank = whole_frame,
};

const GpuPresentNeighbours* s_row = &kNeutral;

} // namespace

const GpuPresentNeighbours* gpu_present_neighbours(void) { return s_row; }
void gpu_present_neighbours_set(const GpuPresentNeighbours* row) { s_row = row ? row : &kNeutral; }
const GpuPresentNeighbours* gpu_present_neighbours_neutral(void) { return &kNeutral; }
