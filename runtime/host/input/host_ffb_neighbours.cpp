// The neutral row of the force feedback's neighbour table.
#include "host/input/host_ffb_neighbours.h"

namespace {

// Holds the pointer to the force-feedback calls, starting at stubs that report no JogCon and drop
// its effects.
int no() { return 0; }
void ignore_int(int) {}
int no_haptic(int, int* constant, int* spring)
{
    // Outputs are cleared too, so a caller that ignores the result still reads no constant and no
    // spring.
    if (constant) *constant = 0;
    if (spring) *spring = 0;
    return 0;
}
void ignore_effect(int, int, int, uint32_t) {}

const HostFfbNeighbours kNeutral = {
    .jogcon_ffb_enabled = no,
    .jogcon_ffb_invert = no,
    .jogcon_haptic_open = no_haptic,
    .jogcon_play = ignore_effect,
    .jogcon_stop = ignore_int,
};

const HostFfbNeighbours* s_row = &kNeutral;

} // namespace

const HostFfbNeighbours* host_ffb_neighbours(void) { return s_row; }
// Only the address is kept; null selects the stubs.
void host_ffb_neighbours_set(const HostFfbNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_ffb_neighbours_reset(void) { s_row = &kNeutral; }
const HostFfbNeighbours* host_ffb_neighbours_neutral(void) { return &kNeutral; }
