// The neutral row of the OpenGL presenter's upward table.
#include "gpu/present_neighbours.h"

namespace {

int no_shot(char*, size_t) { return 0; }
int no_write(const char*, int, int, const uint8_t*) { return 0; }
void ignore_int(int) {}
int no_image(const uint32_t** px, int* w, int* h)
{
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
};

const GpuPresentNeighbours* s_row = &kNeutral;

} // namespace

const GpuPresentNeighbours* gpu_present_neighbours(void) { return s_row; }
void gpu_present_neighbours_set(const GpuPresentNeighbours* row) { s_row = row ? row : &kNeutral; }
const GpuPresentNeighbours* gpu_present_neighbours_neutral(void) { return &kNeutral; }
