// The neutral row of the OpenGL renderer's statistics table.
#include "host/present/host_gl_stats_neighbours.h"

namespace {

// Keeps the pointer to the statistics table in force, beginning with a constant table that reports
// nothing. Its functions still write their outputs, so a reader gets zeros instead of leftover
// memory. Most outputs may be null; the ledger array may not.
int no() { return 0; }
int no_int(int) { return 0; }
void nothing() {}
void ignore_int(int) {}
void* no_context() { return nullptr; }
template <typename T> void zero(T* out)
{
    if (out) *out = T{};
}
void no_ledger(uint64_t out[HOST_LEDGER_COUNT])
{
    // The parameter is really a pointer, so its size is not checked: the caller must provide all
    // HOST_LEDGER_COUNT (6) slots.
    for (int i = 0; i < HOST_LEDGER_COUNT; ++i) out[i] = 0;
}
void no_fg_costs(uint64_t* generated, double* cost)
{
    if (generated) *generated = 0;
    if (cost) *cost = 0;
}
void no_fg_counts(uint64_t* generated, uint64_t* real)
{
    if (generated) *generated = 0;
    if (real) *real = 0;
}
void no_hold(int, double) {}
void empty_object(char* buffer, size_t size)
{
    // The empty object needs three bytes with its terminator. A size of 1 or 2 gets an empty
    // string instead of a cut "{", and size 0 writes nothing.
    if (buffer && size > 2) {
        buffer[0] = '{';
        buffer[1] = '}';
        buffer[2] = 0;
    } else if (buffer && size) {
        buffer[0] = 0;
    }
}

const HostGlStatsNeighbours kNeutral = {
    .gl_context = no_context,
    .gl_scale_live_capable = no,
    .gl_dynres_ceiling = no,
    .gl_step_internal_scale_now = no_int,
    .gl_dynres_stats = zero<HostGlDynresStats>,
    .gl_render_thread_measure = ignore_int,
    .gl_render_thread_costs = zero<HostGlRenderCosts>,
    .gl_ring_stats = zero<HostGlRingStats>,
    .gl_host_ledger = no_ledger,
    .gl_frame_gen_costs = no_fg_costs,
    .gl_frame_gen_counts = no_fg_counts,
    .gl_frame_gen_hold = no_hold,
    .gl_swap_timing_json = empty_object,
    .gl_present_probe_reset = nothing,
};

const HostGlStatsNeighbours* s_row = &kNeutral;

} // namespace

const HostGlStatsNeighbours* host_gl_stats_neighbours(void) { return s_row; }
void host_gl_stats_neighbours_set(const HostGlStatsNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_gl_stats_neighbours_reset(void) { s_row = &kNeutral; }
const HostGlStatsNeighbours* host_gl_stats_neighbours_neutral(void) { return &kNeutral; }
