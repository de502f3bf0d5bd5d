// The neutral row of the mice's neighbour table.
#include "host/input/host_mouse_neighbours.h"

namespace {

// Keeps the pointer to the mouse row in force, starting with a neutral row whose functions do
// nothing or answer 0.
int no() { return 0; }
void nothing() {}
int no_event(const PsxEvent*) { return 0; }
void ignore_mouse(PsxSdlWindow*, int) {}

const HostMouseNeighbours kNeutral = {
    .local_mouse_live = no,
    .local_mouse_begin = ignore_mouse,
    .local_mouse_event = no_event,
    .local_mouse_reset = nothing,
    .local_mouse_installed = no,
    .ps_mouse_begin = ignore_mouse,
    .ps_mouse_event = no_event,
    .ps_mouse_release = nothing,
    .ps_mouse_enabled = no,
    .ps_mouse_input_reset = nothing,
};

const HostMouseNeighbours* s_row = &kNeutral;

} // namespace

const HostMouseNeighbours* host_mouse_neighbours(void) { return s_row; }
// Stores the pointer without copying, so the row must outlive its use; null selects the neutral
// row.
void host_mouse_neighbours_set(const HostMouseNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_mouse_neighbours_reset(void) { s_row = &kNeutral; }
const HostMouseNeighbours* host_mouse_neighbours_neutral(void) { return &kNeutral; }
