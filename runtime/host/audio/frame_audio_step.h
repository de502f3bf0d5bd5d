// The sound of one VBlank frame: played through the pump, muted with a
// fade while a movie is skipped, or discarded by the turbo sink or by the
// catch-up sink that drains a ring left too full after a stall.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// accelerating: this frame accelerates a load; fmv_skipping: a movie is
// skipped; manual_fast_forward: the fast-forward key or lock is on.
void sdl_audio_update(int accelerating, int fmv_skipping, int manual_fast_forward);
// Forgets the step's memory (muted, hangover, sinks).
void sdl_audio_update_reset(void);
int sdl_audio_catchup_sink_engaged(void);
int sdl_audio_muted(void);

#ifdef __cplusplus
}
#endif
