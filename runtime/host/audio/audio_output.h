// Host audio output: the pump that moves the sound processor's frames to
// the SDL device once per VBlank and at the mid-frame sample events (with
// fade-in and master volume), the resampling ring the device callback
// drains, the legacy direct-queue mode, the output gate, and the figures.
#pragma once
#include <stdint.h>

#include "host/audio/audio_ring.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SDL_AUDIO_FADE_FRAMES 1764
#define SDL_AUDIO_PUMP_FRAMES 2048

// Opens the device (44,100 Hz, s16, stereo, 1024 samples) and the ring
// with buffer_ms as its target, installs the mid-frame pump, the SPU's
// output gate and frame stamp, and pumps once. Without a device the pump
// still drains and discards. 1 when a device opened.
int sdl_audio_open_output(int buffer_ms);
void sdl_audio_close_output(void);

void sdl_audio_pump(int sink);
void sdl_audio_pump_midframe(uint64_t cycle);
void sdl_drc_callback(void* userdata, uint8_t* stream, int len);
int audio_legacy_mode(void);
// SPU output gate: suppress while re-simulating or while muted.
int spu_output_suppressed(uint64_t first_cycle, uint32_t samples);
int psx_audio_out_stats(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overruns,
                        double* correction, int* legacy, int* host_rate);

// Output state shared with the frame's audio step.
extern uint32_t sdl_audio_device;
extern int g_audio_host_rate;
extern int32_t sdl_audio_fadein_left;
extern int32_t s_audio_gate; // 0 normal, 1 muted, 2 sink
extern int32_t g_audio_cycle_resync;
extern int32_t g_audio_unmute_resync;
extern int32_t g_turbo_audio_sink_active;
extern uint64_t g_turbo_audio_sink_frames;
extern uint64_t g_legacy_underruns;
// The ring and whether it initialised; touch it under the stream lock.
RabRing* sdl_audio_ring(void);
int sdl_audio_ring_ready(void);

#ifdef __cplusplus
}
#endif
