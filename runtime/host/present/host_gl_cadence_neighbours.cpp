// The neutral row of the OpenGL presenter's cadence table.
#include "host/present/host_gl_cadence_neighbours.h"

namespace {

// Keeps a pointer to the cadence table in force, which starts at a constant table of functions
// that do nothing or answer 0. Installing a row only moves the pointer, so later changes to the
// installer's row show through at once.
int no() { return 0; }
int no_int(int) { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_two(int, int) {}
void ignore_interp(int, double, double, double, int) {}
void ignore_hz(double, double) {}

// Each entry of the table is filled, so an owner that copies this row and replaces a few entries
// has no null function pointer left.
const HostGlCadenceNeighbours kNeutral = {
    .gl_interpolation_owns_cadence = no,
    .gl_vendor_is_nvidia = no,
    .gl_set_swap_interval = ignore_int,
    .gl_set_interpolation = ignore_interp,
    .gl_set_interpolation_blend = ignore_int,
    .gl_set_interpolation_suspended = ignore_int,
    .gl_render_thread_running = no,
    .gl_set_present_thread = ignore_two,
    .gl_start_render_thread = no_int,
    .gl_render_thread_frame_boundary = nothing,
    .gl_frame_gen_set_method = ignore_int,
    .gl_frame_gen_set_enabled = ignore_int,
    .gl_frame_gen_configure = ignore_hz,
};

const HostGlCadenceNeighbours* s_row = &kNeutral;

} // namespace

const HostGlCadenceNeighbours* host_gl_cadence_neighbours(void) { return s_row; }
void host_gl_cadence_neighbours_set(const HostGlCadenceNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_gl_cadence_neighbours_reset(void) { s_row = &kNeutral; }
const HostGlCadenceNeighbours* host_gl_cadence_neighbours_neutral(void) { return &kNeutral; }
