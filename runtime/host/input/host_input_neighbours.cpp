// The neutral row of host input's neighbour table.
#include "host/input/host_input_neighbours.h"

namespace {

void no_note(int, uint16_t, const uint8_t*, uint8_t) {}
int diagnostic_off(uint32_t* frame)
{
    if (frame) *frame = 0;
    return 0;
}
void no_consumer_note(int, uint32_t, uint16_t) {}
void no_bisect(const char*, int, int, const PsxNetPad*) {}
int no_capture() { return 0; }
int first_player() { return 0; }

// The initialisers are positional and must follow the field order of HostInputNeighbours.
const HostInputNeighbours kNeutral = {
    no_note, diagnostic_off, no_consumer_note, no_bisect, no_capture, first_player,
};
const HostInputNeighbours* s_row = &kNeutral;

} // namespace

const HostInputNeighbours* host_input_neighbours(void) { return s_row; }
void host_input_neighbours_set(const HostInputNeighbours* row) { s_row = row ? row : &kNeutral; }
const HostInputNeighbours* host_input_neighbours_neutral(void) { return &kNeutral; }
