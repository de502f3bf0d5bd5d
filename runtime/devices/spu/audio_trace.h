// Audio trace: four level taps that count frames (no audio is kept), a ring
// of typed audio events with pump and queue counters, and the audio-sync
// flag. Diagnostic only: playback never depends on it. Tap 2 is written from
// the host audio thread, everything else from the emulation thread; no lock.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUDIO_TRACE_TAPS 4u
#define AUDIO_TRACE_RING_SIZE 0x80000u

enum {
    AUDIO_TAP_SPU_OUT = 0,
    AUDIO_TAP_CD_IN = 1,
    AUDIO_TAP_HOST = 2,
    AUDIO_TAP_VOICES = 3,
};

enum {
    AUDIO_EV_REG = 1,
    AUDIO_EV_RENDER = 2,
    AUDIO_EV_SKIP = 3,
    AUDIO_EV_UNDERRUN = 4,
    AUDIO_EV_MUTE = 5,
    AUDIO_EV_UNMUTE = 6,
    AUDIO_EV_CD_PUSH = 7,
    AUDIO_EV_DMA = 8,
    AUDIO_EV_XA = 9,
    AUDIO_EV_MIDFRAME = 10,
    AUDIO_EV_DMA_READ = 11,
};

typedef struct AudioTraceEvent {
    uint64_t seq;
    uint64_t smp;   /* tap 0 frames at the time */
    int32_t frame;  /* last noted frame */
    uint16_t type;
    uint16_t zero;
    int32_t a;
    uint32_t b;
} AudioTraceEvent;

typedef struct AudioTraceStats {
    uint64_t frames[AUDIO_TRACE_TAPS];
    uint64_t nonzero[AUDIO_TRACE_TAPS];
    uint64_t audible[AUDIO_TRACE_TAPS];
    uint32_t peak[AUDIO_TRACE_TAPS];
    uint64_t pump_calls;
    uint64_t pump_skips;
    uint64_t underruns;
    uint32_t queue_hiwater;
    uint32_t queue_lowater; /* 0 when no pump was recorded */
    uint64_t mute_events;
    uint64_t unmute_events;
    uint64_t events_total;
} AudioTraceStats;

void audio_trace_init(void);
/* Interleaved L, R frames. */
void audio_trace_pcm(uint32_t tap, const int16_t* frames, int32_t count);
void audio_trace_event(uint32_t type, uint32_t a, uint32_t b);
void audio_trace_note_frame(int32_t frame);
void audio_trace_set_tap_rate(uint32_t tap, uint32_t rate);
uint32_t audio_trace_tap_rate(uint32_t tap);
uint64_t audio_trace_tap_total(uint32_t tap);
uint64_t audio_trace_events_total(void);
uint32_t audio_trace_events_get(AudioTraceEvent* dst, uint32_t n);
void audio_trace_get_stats(AudioTraceStats* out);
/* Name the inspection server prints for a type, "?" for the unnamed ones;
   tap names are null for tap 3 and beyond. */
const char* audio_trace_event_name(uint32_t type);
const char* audio_trace_tap_name(uint32_t tap);
/* No audio is stored, so nothing can be written: always -1. */
int audio_trace_dump_wav(uint32_t tap, const char* path, uint32_t count);

/* Audio sync: while set the frame loop paces to audio. */
int psx_audio_sync_set_enabled(int on);
int psx_audio_sync_enabled(void);
int psx_audio_sync_target(int configured);

#ifdef __cplusplus
}
#endif
