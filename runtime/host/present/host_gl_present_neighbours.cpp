// The neutral row of the OpenGL presenter's neighbour table.
#include "host/present/host_gl_present_neighbours.h"

namespace {

int no() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_two(int, int) {}
void ignore_rect(int, int, int, int, int, int) {}
int no_wide(int, int, int, int) { return 0; }
void ignore_present(const uint32_t*, int, int, int, int, const HostPresentStamp*) {}
void ignore_scanlines(int, float) {}
// Leaves both outputs unwritten, so the caller must set num and den beforehand; whatever it put
// there is the aspect it gets.
void keep_aspect(int, int*, int*) {}

const HostGlPresentNeighbours kNeutral = {
    .gl_active = no,
    .gl_present_vram = ignore_rect,
    .gl_present_wide_fbo = no_wide,
    .gl_sync_cpu = nothing,
    .gl_flush_cpu_uploads = nothing,
    .gl_set_fmv_filter = ignore_int,
    .gl_note_present_depth24 = ignore_int,
    .gl_present = ignore_present,
    .gl_present_blank = nothing,
    .gl_present_hold_last = no,
    .gl_set_scanlines = ignore_scanlines,
    .gl_set_display_aspect = ignore_two,
    .gl_fit_wide_aspect = keep_aspect,
    .gl_restage_vram_after_savestate = nothing,
    .gl_invalidate_present = nothing,
    .projection_reset_session = nothing,
};

const HostGlPresentNeighbours* s_row = &kNeutral;

} // namespace

const HostGlPresentNeighbours* host_gl_present_neighbours(void) { return s_row; }
void host_gl_present_neighbours_set(const HostGlPresentNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_gl_present_neighbours_reset(void) { s_row = &kNeutral; }
const HostGlPresentNeighbours* host_gl_present_neighbours_neutral(void) { return &kNeutral; }
