// Audio device layer in the shape of the SDL3 audio stream with a pull
// callback, built on SDL2's audio device: one playback device, a feed that
// asks the registered callback for chunks of at most 16 KiB on the audio
// thread with the device lock held, direct queueing when no callback is
// registered, and the lock that guards whatever the callback reads.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_AUDIO_S16LE 0x8010u

typedef void (*PsxAudioCallback)(void* userdata, uint8_t* stream, int len);

// The older callback-style spec.
typedef struct PsxAudioSpec {
    int32_t freq;
    uint32_t format;
    uint8_t channels;
    uint8_t silence;
    uint16_t samples;
    uint32_t size;
    PsxAudioCallback callback;
    void* userdata;
} PsxAudioSpec;

// Starts and stops SDL's audio subsystem; 0 on success, -1 with the text
// copied into err (may be null).
int psx_sdl_audio_init_subsystem(char* err, uint32_t err_size);
void psx_sdl_audio_quit_subsystem(void);
// Name of the driver in use, "" before the subsystem runs.
const char* psx_sdl_audio_driver(void);

// Opens the default playback device; 0 on failure or when one is open.
uint32_t psx_sdl_audio_open(const PsxAudioSpec* desired, PsxAudioSpec* obtained);
int psx_sdl_audio_resume(uint32_t device);
void psx_sdl_audio_set_paused(uint32_t device, int paused);
void psx_sdl_audio_close(uint32_t device);
// Drops everything queued.
void psx_sdl_audio_clear(void);
uint32_t psx_sdl_audio_queued_size(void);
int psx_sdl_audio_queue(uint32_t device, const void* bytes, uint32_t length);
void psx_sdl_audio_lock(uint32_t device);
void psx_sdl_audio_unlock(uint32_t device);

#ifdef __cplusplus
}
#endif
