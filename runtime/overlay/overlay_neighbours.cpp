// The neutral row of the loader's neighbours and its setter.
#include "overlay/overlay_neighbours.h"

namespace {

int32_t no(void) { return 0; }
int32_t yes(void) { return 1; }
void nothing(void) {}

const OverlayNeighbours kNeutral = {no, yes, nothing, nothing};

} // namespace

const OverlayNeighbours* g_overlay_nb = &kNeutral;

void overlay_neighbours_set(const OverlayNeighbours* row)
{
    const bool whole = row && row->netplay_resimulating && row->gte_replay_begin && row->gte_replay_end &&
                       row->gte_speculative_end;
    g_overlay_nb = whole ? row : &kNeutral;
}
