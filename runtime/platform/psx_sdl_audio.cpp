// SDL3-shaped audio stream calls over SDL2. SDL2 runs the device callback
// with the device lock held, which is the stream lock of the SDL3 form.
#include "platform/psx_sdl_audio.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>

namespace {

// Plays sound through one SDL2 device at a time, either pulled from the caller's callback or
// pushed as queued bytes. Opening stores the callback and its userdata here, feed reads them
// whenever SDL wants data, and closing clears them. Calls that take a device id act only when it
// matches the open device.
SDL_AudioDeviceID s_device;
PsxAudioCallback s_audio_callback;
void* s_audio_userdata;

constexpr int kChunk = 16384;

void feed(void*, Uint8* stream, int len)
{
    // Splits a large request: 40000 bytes become callback calls of 16384, 16384 and 7232.
    while (s_audio_callback && len > 0) {
        const int chunk = len < kChunk ? len : kChunk;
        // SDL2 hands over an uninitialised buffer, so bytes the callback leaves unwritten must
        // already be zero.
        memset(stream, 0, (size_t)chunk);
        s_audio_callback(s_audio_userdata, stream, chunk);
        stream += chunk;
        len -= chunk;
    }
    if (len > 0) memset(stream, 0, (size_t)len);
}

}  // namespace

extern "C" {

// Returns 0 on success and -1 on failure, unlike psx_sdl_init_app.
int psx_sdl_audio_init_subsystem(char* err, uint32_t err_size)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return 0;
    if (err && err_size) snprintf(err, err_size, "%s", SDL_GetError());
    return -1;
}

void psx_sdl_audio_quit_subsystem(void) { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

const char* psx_sdl_audio_driver(void)
{
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

uint32_t psx_sdl_audio_open(const PsxAudioSpec* desired, PsxAudioSpec* obtained)
{
    // A second open fails until the first device is closed.
    if (!desired || s_device) return 0;
    s_audio_callback = desired->callback;
    s_audio_userdata = desired->userdata;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = desired->freq;
    want.format = (SDL_AudioFormat)desired->format;
    want.channels = desired->channels;
    want.samples = desired->samples;
    // A null callback puts SDL in queue mode, which psx_sdl_audio_queue depends on.
    want.callback = desired->callback ? feed : nullptr;
    SDL_AudioSpec have;
    // no changes allowed: SDL converts, so the caller's format holds
    s_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s_device) {
        s_audio_callback = nullptr;
        s_audio_userdata = nullptr;
    }
    // Echoes the request, even when the open failed; the returned id tells success.
    if (obtained) {
        memset(obtained, 0, sizeof *obtained);
        obtained->freq = desired->freq;
        obtained->format = desired->format;
        obtained->channels = desired->channels;
        obtained->samples = desired->samples;
    }
    return s_device;
}

int psx_sdl_audio_resume(uint32_t device)
{
    if (!s_device || device != s_device) return -1;
    // SDL opens devices paused, so nothing plays before this.
    SDL_PauseAudioDevice(s_device, 0);
    return 0;
}

void psx_sdl_audio_set_paused(uint32_t device, int paused)
{
    if (s_device && device == s_device) SDL_PauseAudioDevice(s_device, paused ? 1 : 0);
}

void psx_sdl_audio_close(uint32_t device)
{
    if (!s_device || device != s_device) return;
    // Closing comes first: feed can no longer run once it returns, so the pointers can be cleared.
    SDL_CloseAudioDevice(s_device);
    s_device = 0;
    s_audio_callback = nullptr;
    s_audio_userdata = nullptr;
}

void psx_sdl_audio_clear(void)
{
    if (s_device) SDL_ClearQueuedAudio(s_device);
}

uint32_t psx_sdl_audio_queued_size(void) { return s_device ? SDL_GetQueuedAudioSize(s_device) : 0u; }

int psx_sdl_audio_queue(uint32_t device, const void* bytes, uint32_t length)
{
    // Queueing is refused on a callback device, which gets its data through feed.
    if (!s_device || device != s_device || s_audio_callback) return -1;
    return SDL_QueueAudio(s_device, bytes, length) == 0 ? 0 : -1;
}

void psx_sdl_audio_lock(uint32_t device)
{
    // While this is held feed cannot run, so state shared with the callback can be changed.
    if (s_device && device == s_device) SDL_LockAudioDevice(s_device);
}

void psx_sdl_audio_unlock(uint32_t device)
{
    if (s_device && device == s_device) SDL_UnlockAudioDevice(s_device);
}

}  // extern "C"
