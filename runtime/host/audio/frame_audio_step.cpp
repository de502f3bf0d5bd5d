// The frame's audio step over the pump and ring of the audio output.
#include "host/audio/frame_audio_step.h"

#include "core/bios_hle.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "diagnostics/diag_hooks.h"
#include "host/audio/audio_output.h"
#include "host/frame/frame_pacing.h"
#include "host/drive/load_accel_steps.h"
#include "host/menu/host_menu_neighbours.h"
#include "platform/psx_sdl_audio.h"
#include "core/psx_state_hooks.h"

namespace {

// Decides once per frame whether sound is played, muted or discarded, and shows the choice in
// s_audio_gate: 0 for normal play, 1 for muted, 2 for the sink. sdl_audio_update first asks
// catchup_sink whether to drain, then handles the movie mute, then the sink, then normal play. The
// static flags carry over from frame to frame, so that entering or leaving a state acts once.
constexpr int32_t kHangover = 8;

bool s_muted;
int32_t s_hangover;
bool s_sink_was_active;
uint64_t s_catchup_underruns;
bool s_catchup_engaged;
int16_t s_fade_buf[SDL_AUDIO_FADE_FRAMES * 2];

// The catch-up sink: after a stall that made the ring underrun while the
// pacer fell a frame behind, drain what is queued above the target.
bool catchup_sink(bool forced)
{
    RabRing* ring = sdl_audio_ring();
    if (!sdl_audio_device || !sdl_audio_ring_ready()) {
        s_catchup_underruns = 0;
        s_catchup_engaged = false;
        return false;
    }
    // The audio thread moves read_pos and the underrun count while pulling, so the values are
    // copied together under the lock and judged after it is released.
    psx_sdl_audio_lock(sdl_audio_device);
    const uint64_t under = ring->stats.underrun_frames;
    const uint64_t wpos = ring->write_pos;
    const double rpos = ring->read_pos;
    const double in_rate = ring->cfg.in_rate;
    const double target = ring->cfg.target_ms;
    psx_sdl_audio_unlock(sdl_audio_device);

    // The baseline moves on even when the checks below give up, so underruns from a time without
    // sync are not later taken for a new stall.
    const uint64_t prev = s_catchup_underruns;
    s_catchup_underruns = under;
    if (!psx_audio_sync_enabled() || psx_netplay_active() || !present_should_wall_pace()) {
        s_catchup_engaged = false;
        return false;
    }
    const uint64_t freq = frame_pacer_frequency();
    const uint64_t period = (uint64_t)((double)freq * g_frame_period_ms / 1000.0);
    const uint64_t now = frame_pacer_counter();
    const uint64_t deadline = s_frame_pacer.deadline;
    // Engaging takes both a new underrun and a full period of lateness, while release comes once
    // the pacer is ahead of its deadline. In between the flag holds: with a 16 ms period, 20 ms
    // late can engage, 5 ms late keeps what was set.
    if (under < prev || deadline == 0 || forced || period == 0 || now < deadline) {
        s_catchup_engaged = false;
    } else if (under > prev && now >= deadline + period) {
        s_catchup_engaged = true;
    }
    if (!s_catchup_engaged || !(target > 0)) return false;
    double fill = (double)wpos - rpos;
    if (fill < 0) fill = 0;
    // Frames become milliseconds: 4410 queued at 44100 Hz are 100 ms. Below the target nothing is
    // drained, yet the flag stays set and draining can resume.
    return fill * 1000.0 / in_rate >= target;
}

// A last block faded to silence on the way into a movie skip.
void mute_with_fade()
{
    spu_catch_up();
    const uint32_t n = spu_output_pop(s_fade_buf, SDL_AUDIO_FADE_FRAMES);
    // Starts from the point a running fade-in had reached: half the fade-in left at volume 50
    // gives 0.25.
    const double start = (1.0 - (double)sdl_audio_fadein_left / SDL_AUDIO_FADE_FRAMES) *
                         host_menu_neighbours()->volume_get() / 100.0;
    for (uint32_t i = 0; i < n; ++i) {
        // With n = 4 the factors are 1, 0.75, 0.5 and 0.25 of the start gain; n = 0 skips the loop
        // and its division.
        const double g = start * (double)(n - i) / n;
        s_fade_buf[2 * i] = (int16_t)(s_fade_buf[2 * i] * g);
        s_fade_buf[2 * i + 1] = (int16_t)(s_fade_buf[2 * i + 1] * g);
    }
    sdl_audio_fadein_left = 0;
    audio_trace_event(AUDIO_EV_MUTE, n, 0);
    if (sdl_audio_device && n) {
        if (audio_legacy_mode()) {
            psx_sdl_audio_queue(sdl_audio_device, s_fade_buf, n * 4u);
        } else if (sdl_audio_ring_ready()) {
            psx_sdl_audio_lock(sdl_audio_device);
            rab_push(sdl_audio_ring(), s_fade_buf, n);
            psx_sdl_audio_unlock(sdl_audio_device);
        }
    }
    s_muted = true;
}

} // namespace

extern "C" {

void sdl_audio_update(int accelerating, int fmv_skipping, int manual_fast_forward)
{
    bool wanted = accelerating && g_turbo_audio_sink_enabled;
    if (psx_audio_sync_enabled() &&
        (psx_bios_hle_boot_turbo_active() || (manual_fast_forward && manual_fast_forward_multiplier() != 1.0)))
        wanted = true;
    // A sink still active from the last frame counts as forced unless catch-up itself is engaged;
    // otherwise catch-up would cancel itself on its second frame.
    const bool forced = wanted || fmv_skipping || (g_turbo_audio_sink_active && !s_catchup_engaged);
    if (catchup_sink(forced)) wanted = true;

    audio_trace_note_frame((int32_t)s_frame_count);

    if (fmv_skipping) {
        if (!s_muted) mute_with_fade();
        s_audio_gate = 1;
        // Rearmed on each skipped frame, so the mute lasts eight more frames after the last one
        // and the ninth unmutes.
        s_hangover = kHangover;
        return;
    }
    if (s_muted) {
        if (s_hangover > 0) {
            --s_hangover;
            return;
        }
        s_muted = false;
        sdl_audio_fadein_left = SDL_AUDIO_FADE_FRAMES;
        audio_trace_event(AUDIO_EV_UNMUTE, SDL_AUDIO_FADE_FRAMES, 0);
        g_audio_unmute_resync = 1;
    }
    if (wanted) {
        if (!g_turbo_audio_sink_active) audio_trace_event(AUDIO_EV_MUTE, 0, 2);
        g_turbo_audio_sink_active = 1;
        s_sink_was_active = true;
        s_audio_gate = 2;
        sdl_audio_pump(1);
        return;
    }
    g_turbo_audio_sink_active = 0;
    // Runs once after the sink ends; the ring is touched under the lock because the audio thread
    // pulls from it.
    if (s_sink_was_active) {
        s_sink_was_active = false;
        if (psx_audio_sync_enabled() && sdl_audio_device && sdl_audio_ring_ready()) {
            psx_sdl_audio_lock(sdl_audio_device);
            rab_resume_after_sink(sdl_audio_ring());
            psx_sdl_audio_unlock(sdl_audio_device);
        }
        sdl_audio_fadein_left = SDL_AUDIO_FADE_FRAMES;
        audio_trace_event(AUDIO_EV_UNMUTE, SDL_AUDIO_FADE_FRAMES, 2);
        g_audio_unmute_resync = 1;
    }
    s_audio_gate = 0;
    sdl_audio_pump(0);
}

void sdl_audio_update_reset(void)
{
    s_muted = false;
    s_hangover = 0;
    s_sink_was_active = false;
    s_catchup_underruns = 0;
    s_catchup_engaged = false;
    g_turbo_audio_sink_active = 0;
    s_audio_gate = 0;
    sdl_audio_fadein_left = 0;
}

int sdl_audio_catchup_sink_engaged(void) { return s_catchup_engaged; }
int sdl_audio_muted(void) { return s_muted; }

} // extern "C"
