// Audio output on the emulation thread; the device callback runs on SDL's
// audio thread with the stream lock held and reads only the ring.
#include "host/audio/audio_output.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "diagnostics/diag_hooks.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "platform/psx_sdl_audio.h"

extern "C" {
// 0 means no device is open; the pump then still takes the sound processor's frames but discards
// them.
uint32_t sdl_audio_device;
int g_audio_host_rate = 44100;
// Frames of fade-in still to play; 0 means full gain.
int32_t sdl_audio_fadein_left;
int32_t s_audio_gate;
// Request to drop frames made under a broken guest time; the next pump to reach its resync check
// flushes, clears it and stops there.
int32_t g_audio_cycle_resync;
// Asks the ring path to take the current underrun count as its new baseline instead of reporting
// the difference.
int32_t g_audio_unmute_resync;
int32_t g_turbo_audio_sink_active;
uint64_t g_turbo_audio_sink_frames;
uint64_t g_legacy_underruns;
}

namespace {

constexpr uint32_t kLegacyQueueLimit = 35280; // 200 ms of s16 stereo

int16_t sdl_audio_buf[SDL_AUDIO_PUMP_FRAMES * 2];
RabRing s_drc;
int s_drc_ready;
// Set by the first legacy queueing, so an empty queue before any sound was sent is not counted as
// an underrun.
int s_had_audio;
uint64_t s_prev_underruns;

uint64_t spu_frame_number() { return s_frame_count; }
const SpuHostRow kSpuRow = {spu_frame_number};

// The sound processor's frames due now; a broken guest time flushes them.
// Returns true when the pump must stop here.
bool catch_up_and_resync(bool legacy_with_device)
{
    // Catching up comes before the flush, so frames that were still due are thrown away with the
    // rest.
    spu_catch_up();
    if (!g_audio_cycle_resync) return false;
    spu_output_flush();
    g_audio_cycle_resync = 0;
    // Legacy sound already queued at the device belongs to the broken time as well and is cleared;
    // the other modes only request a new underrun baseline.
    if (legacy_with_device) psx_sdl_audio_clear();
    else g_audio_unmute_resync = 1;
    return true;
}

// Works in place, on stereo pairs. With 1764 frames left and 735 to play, gain climbs from 0 to
// about 0.416 and 1029 frames remain, so the next call continues the ramp without a step.
void apply_fade_and_volume(int16_t* frames, uint32_t count)
{
    int32_t left = sdl_audio_fadein_left;
    if (left > 0) {
        const uint32_t m = count < (uint32_t)left ? count : (uint32_t)left;
        for (uint32_t i = 0; i < m; ++i) {
            // gain runs from 1 - L/1764 toward 1 - (L - m)/1764
            const double g = 1.0 - (double)(left - (int32_t)i) / SDL_AUDIO_FADE_FRAMES;
            frames[2 * i] = (int16_t)(frames[2 * i] * g);
            frames[2 * i + 1] = (int16_t)(frames[2 * i + 1] * g);
        }
        sdl_audio_fadein_left = left - (int32_t)m;
    }
    const int v = host_menu_neighbours()->volume_get();
    // A volume of 100 or more leaves the samples untouched and a negative one silences them; 50
    // halves each sample.
    if (v <= 99) {
        const double g = (v < 0 ? 0 : v) / 100.0;
        for (uint32_t i = 0; i < 2 * count; ++i) frames[i] = (int16_t)(frames[i] * g);
    }
}

} // namespace

extern "C" {

int audio_legacy_mode(void) { return (int)psx_switch(PSX_SW_KELVANITE_AUDIO_LEGACY); }

RabRing* sdl_audio_ring(void) { return &s_drc; }
int sdl_audio_ring_ready(void) { return s_drc_ready; }

void sdl_drc_callback(void*, uint8_t* stream, int len)
{
    if (!s_drc_ready) {
        memset(stream, 0, (size_t)len);
        return;
    }
    // One frame is two 16-bit samples, 4 bytes: a request of 4096 bytes pulls 1024 frames.
    const uint32_t frames = (uint32_t)len / 4u;
    int16_t* out = (int16_t*)stream;
    rab_pull(&s_drc, out, frames);
    audio_trace_pcm(AUDIO_TAP_HOST, out, (int32_t)frames);
}

// Only gate value 1 suppresses output. In sink mode, 2, frames must still be produced, because the
// pump takes and counts them.
int spu_output_suppressed(uint64_t, uint32_t)
{
    return host_netplay_neighbours()->netplay_resimulating() || host_rewind_neighbours()->selfcheck_resimulating() || s_audio_gate == 1;
}

int sdl_audio_open_output(int buffer_ms)
{
    audio_trace_init();
    spu_set_host_row(&kSpuRow);
    const int legacy = audio_legacy_mode();
    char err[256] = "";
    if (psx_sdl_audio_init_subsystem(err, sizeof err) != 0) {
        fprintf(stderr, "kelvanite: audio unavailable: %s\n", err);
    } else {
        PsxAudioSpec want;
        memset(&want, 0, sizeof want);
        want.freq = 44100;
        want.format = PSX_AUDIO_S16LE;
        want.channels = 2;
        want.samples = 1024;
        // A null callback selects SDL's queue mode, which the legacy path feeds directly;
        // otherwise SDL pulls from the ring.
        want.callback = legacy ? nullptr : sdl_drc_callback;
        PsxAudioSpec have;
        sdl_audio_device = psx_sdl_audio_open(&want, &have);
        if (!sdl_audio_device) {
            fprintf(stderr, "kelvanite: audio device did not open; sound is discarded\n");
        } else {
            if (!legacy) {
                RabConfig cfg;
                rab_config_defaults(&cfg);
                cfg.channels = 2;
                cfg.in_rate = 44100.0;
                // The ring converts from the fixed 44,100 Hz to the rate the device really got; at
                // 48,000 Hz it advances 0.91875 input frames per output frame.
                cfg.out_rate = have.freq;
                cfg.target_ms = buffer_ms < 30 ? 30 : buffer_ms > 500 ? 500 : buffer_ms;
                s_drc_ready = rab_init(&s_drc, &cfg) == 0;
                if (!s_drc_ready) fprintf(stderr, "kelvanite: audio ring did not initialise; sound is discarded\n");
            }
            g_audio_host_rate = have.freq;
            audio_trace_set_tap_rate(AUDIO_TAP_HOST, (uint32_t)have.freq);
            // Playback is started only after the ring has been set up, since the callback may run
            // from here on.
            psx_sdl_audio_resume(sdl_audio_device);
        }
    }
    // The hooks are installed even when no device opened, so the sound processor's output keeps
    // being drained.
    psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
    spu_set_output_gate(spu_output_suppressed);
    sdl_audio_pump(0);
    return sdl_audio_device != 0;
}

void sdl_audio_close_output(void)
{
    // Hooks go first, so nothing pumps or asks the gate while the device and the ring are taken
    // down.
    psx_set_midframe_audio_pump(nullptr);
    spu_set_output_gate(nullptr);
    spu_reset_host_row();
    if (sdl_audio_device) {
        psx_sdl_audio_close(sdl_audio_device);
        sdl_audio_device = 0;
        psx_sdl_audio_quit_subsystem();
    }
    // the callback is gone with the device: the ring is ours alone now
    s_drc_ready = 0;
    rab_free(&s_drc);
    s_had_audio = 0;
    s_prev_underruns = 0;
    sdl_audio_fadein_left = 0;
    s_audio_gate = 0;
}

// Each path brings the sound processor up to date first, then one batch of at most 2048 frames is
// taken and either counted (sink), dropped, queued or pushed to the ring. A nonzero sink keeps the
// batch from the device.
void sdl_audio_pump(int sink)
{
    const bool legacy = audio_legacy_mode() != 0;
    bool discard = false;
    uint32_t level = 0;
    if (!sdl_audio_device || sink) {
        if (catch_up_and_resync(legacy && sdl_audio_device)) return;
        discard = !sdl_audio_device;
    } else if (legacy) {
        const uint32_t q = psx_sdl_audio_queued_size();
        // An empty queue after sound was sent means the device ran dry; this counts once per pump,
        // not per missing frame.
        if (q == 0 && s_had_audio) {
            ++g_legacy_underruns;
            audio_trace_event(AUDIO_EV_UNDERRUN, 0, 0);
        }
        // Over the limit the whole batch is still popped but not queued, which gives the device
        // time to work the backlog down.
        if (q > kLegacyQueueLimit) {
            audio_trace_event(AUDIO_EV_SKIP, q, 0);
            discard = true;
        }
        if (catch_up_and_resync(true)) return;
        level = q;
    } else if (s_drc_ready) {
        const uint64_t under = s_drc.stats.underrun_frames;
        // After a resync the frames missed meanwhile are absorbed into the baseline. Otherwise
        // only the growth is reported: a count going from 380 to 500 traces 120.
        if (g_audio_unmute_resync) {
            s_prev_underruns = under;
            g_audio_unmute_resync = 0;
        } else if (under > s_prev_underruns) {
            audio_trace_event(AUDIO_EV_UNDERRUN, (uint32_t)(under - s_prev_underruns), 1);
            s_prev_underruns = under;
        }
        spu_catch_up();
        if (g_audio_cycle_resync) {
            spu_output_flush();
            g_audio_cycle_resync = 0;
            // The baseline was already handled above, so this request takes effect at the next
            // pump.
            g_audio_unmute_resync = 1;
            return;
        }
        // The traced level is in milliseconds here but in queued bytes in legacy mode.
        level = (uint32_t)s_drc.stats.last_fill_ms;
    } else {
        if (catch_up_and_resync(false)) return;
        discard = true;
    }

    const uint32_t avail = spu_output_available();
    if (avail == 0) return;
    // With 2500 frames waiting, 452 are dropped and 2048 popped; a sink pump counts all 2500.
    if (avail > SDL_AUDIO_PUMP_FRAMES) {
        spu_output_drop(avail - SDL_AUDIO_PUMP_FRAMES);
        if (sink) g_turbo_audio_sink_frames += avail - SDL_AUDIO_PUMP_FRAMES;
    }
    const uint32_t count = spu_output_pop(sdl_audio_buf, SDL_AUDIO_PUMP_FRAMES);
    audio_trace_event(AUDIO_EV_RENDER, count, level);
    if (sink) {
        g_turbo_audio_sink_frames += count;
        audio_trace_event(AUDIO_EV_MIDFRAME, count, 0);
        return;
    }
    // Leaving before the fade keeps the fade-in position for frames that will be heard.
    if (discard) return;
    apply_fade_and_volume(sdl_audio_buf, count);
    if (legacy) {
        audio_trace_pcm(AUDIO_TAP_HOST, sdl_audio_buf, (int32_t)count);
        psx_sdl_audio_queue(sdl_audio_device, sdl_audio_buf, count * 4u);
        s_had_audio = 1;
    } else {
        // The callback holds the same lock while it pulls, and both sides change the ring's
        // positions and statistics.
        psx_sdl_audio_lock(sdl_audio_device);
        rab_push(&s_drc, sdl_audio_buf, count);
        psx_sdl_audio_unlock(sdl_audio_device);
    }
}

void sdl_audio_pump_midframe(uint64_t)
{
    // Muted skips the pump altogether; gate value 2 runs it as a sink.
    if (s_audio_gate == 1) return;
    sdl_audio_pump(s_audio_gate == 2);
}

// Any of the pointers may be null. Returns 1 for a working ring, otherwise whether a device is
// open.
int psx_audio_out_stats(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overruns,
                        double* correction, int* legacy, int* host_rate)
{
    const bool leg = audio_legacy_mode() != 0;
    if (!leg && s_drc_ready) {
        if (fill_ms) *fill_ms = s_drc.stats.last_fill_ms;
        if (target_ms) *target_ms = s_drc.cfg.target_ms;
        if (underruns) *underruns = s_drc.stats.underrun_frames;
        if (overruns) *overruns = s_drc.stats.overrun_frames;
        if (correction) *correction = s_drc.stats.last_correction;
        if (legacy) *legacy = 0;
        if (host_rate) *host_rate = g_audio_host_rate;
        return 1;
    }
    // 176,400 bytes are one second of 44,100 Hz s16 stereo, so 35,280 queued bytes read as 200 ms.
    if (fill_ms) *fill_ms = sdl_audio_device ? psx_sdl_audio_queued_size() / 176400.0 * 1000.0 : 0.0;
    if (target_ms) *target_ms = 0;
    if (underruns) *underruns = g_legacy_underruns;
    if (overruns) *overruns = 0;
    if (correction) *correction = 0;
    if (legacy) *legacy = leg ? 1 : 0;
    if (host_rate) *host_rate = g_audio_host_rate;
    return sdl_audio_device != 0;
}

} // extern "C"
