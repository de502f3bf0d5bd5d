// The audio-sync flag: while set, the frame loop paces to audio and the
// host's buffer setting becomes 80 ms. Off at start; the host clears it at
// each start of play.
#include "devices/spu/audio_trace.h"

namespace {
int s_enabled;
}

extern "C" {

int psx_audio_sync_set_enabled(int on)
{
    s_enabled = on != 0;
    return s_enabled;
}

int psx_audio_sync_enabled(void) { return s_enabled; }

int psx_audio_sync_target(int configured) { return s_enabled ? 80 : configured; }

}  // extern "C"
