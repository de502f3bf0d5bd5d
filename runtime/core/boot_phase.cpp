// The boot phase flag; one owner so that every reader sees the same moment.
#include "core/boot_phase.h"

namespace {
int s_game_started;
}

extern "C" {

int psx_game_started(void) { return s_game_started; }

int psx_game_started_set(int flag)
{
    s_game_started = flag ? 1 : 0;
    return s_game_started;
}

} // extern "C"
