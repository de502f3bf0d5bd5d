// The neutral row of the code layers' neighbour table.
#include "host/startup/host_code_neighbours.h"

namespace {

// Holds one pointer to a table of code-layer callbacks, which starts at a row of functions that do
// nothing or answer 0 and returns to it on null or reset, so the pointer handed out is never null.
int no() { return 0; }
void nothing() {}
int no_codegen(DeduzoLauncherCGameInfo*) { return 0; }

const HostCodeNeighbours kNeutral = {
    .overlay_autocapture_tick = nothing,
    .code_provider_poll = nothing,
    .autocompile_busy = no,
    .codegen_setup_apply = no_codegen,
};

const HostCodeNeighbours* s_row = &kNeutral;

} // namespace

const HostCodeNeighbours* host_code_neighbours(void) { return s_row; }
void host_code_neighbours_set(const HostCodeNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_code_neighbours_reset(void) { s_row = &kNeutral; }
const HostCodeNeighbours* host_code_neighbours_neutral(void) { return &kNeutral; }
