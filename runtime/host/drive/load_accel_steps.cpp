// Load acceleration and automatic movie skipping.
#include "host/drive/load_accel_steps.h"
#include "core/boot_phase.h"

#include "core/bios_hle.h"
#include "devices/cdrom/cdrom.h"
#include "diagnostics/diag_hooks.h"
#include "host/input/host_port_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "psx_memory.h"
#include "psx_ring_copy.h"
#include "core/psx_state_hooks.h"

extern "C" {
int32_t g_turbo_loads_enabled;
// Number of frames acceleration outlives the last loading frame, which bridges short pauses
// between reads.
int32_t g_turbo_load_release_frames = 6;
double g_turbo_load_wall_multiplier;
int32_t g_turbo_audio_sink_enabled;
uint64_t g_turbo_loads_frames;
int32_t g_auto_skip_fmv;
int32_t g_fmv_skip_no_xa;
int32_t g_fmv_skip_no_xa_hold = 4;
uint32_t g_fmv_skip_movie_id;
// Guest address of a table of 16-bit totals indexed by movie number; 0 selects the Start press
// instead.
uint32_t g_fmv_skip_total_table;
uint16_t g_fmv_skip_end_total = 3;
}

namespace {

// Consecutive loading frames; it stops growing at 0x100000, so it cannot wrap.
uint32_t s_load_run;
int32_t s_release_run;
LoadTransition s_load_transitions[LOAD_TRANSITION_RING];
uint64_t s_load_transition_total;
uint8_t s_prev[3]; // flags of the previous frame, all clear at start

int32_t s_fmv_skip_hold;
uint32_t s_fmv_skip_last_mdec;


bool resimulating() { return host_netplay_neighbours()->netplay_resimulating() || host_rewind_neighbours()->selfcheck_resimulating(); }

// Writes a ring entry only when one of the three flags differs from the previous frame. It runs
// after the counters are updated, so the first frame of a load is noted with load_run 1.
void note_transition(bool data_read, bool loading, bool accelerating)
{
    const uint8_t now[3] = {(uint8_t)data_read, (uint8_t)loading, (uint8_t)accelerating};
    if (now[0] == s_prev[0] && now[1] == s_prev[1] && now[2] == s_prev[2]) return;
    s_prev[0] = now[0];
    s_prev[1] = now[1];
    s_prev[2] = now[2];
    LoadTransition& e = s_load_transitions[s_load_transition_total++ % LOAD_TRANSITION_RING];
    e.frame = (uint32_t)s_frame_count;
    e.ms = (uint32_t)host_window_neighbours()->ticks_ms();
    e.load_run = (uint16_t)(s_load_run > 0xFFFF ? 0xFFFF : s_load_run);
    e.data_read = now[0];
    e.loading = now[1];
    e.accelerating = now[2];
}

void skip_action()
{
    if (g_fmv_skip_total_table) {
        const uint8_t movie = psx_read_byte(g_fmv_skip_movie_id);
        psx_host_write_half(g_fmv_skip_total_table + 2u * movie, g_fmv_skip_end_total);
    } else {
        // Pad bits are active low and -9 clears bit 3 alone, so every other button reads as
        // released.
        host_port_neighbours()->sio_set_pad_state_slot(0, -9); // Start held
    }
}

} // namespace

extern "C" {

int load_accel_frame_step(void)
{
    const bool loading =
        psx_game_started() && (cdrom_load_in_progress() || host_drive_neighbours()->cdrom_savestate_cd_wait_active());
    bool accel = false;
    if (!g_turbo_loads_enabled || psx_netplay_active() || host_rewind_neighbours()->selfcheck_resimulating()) {
        s_load_run = 0;
        s_release_run = 0;
    } else if (loading) {
        // A new load accelerates from its fourth frame, so reads of up to three frames stay at
        // normal speed. A load that resumes while the release count is running accelerates at
        // once.
        if (s_load_run > 0xFFFFF) {
            accel = true;
        } else {
            ++s_load_run;
            accel = s_load_run > 3 || s_release_run > 0;
        }
        if (accel) s_release_run = g_turbo_load_release_frames;
    } else {
        s_load_run = 0;
        if (s_release_run > 0) {
            --s_release_run;
            accel = true;
        }
    }
    // Boot turbo applies even when turbo loads are disabled or the counters were just cleared.
    accel = accel || psx_bios_hle_boot_turbo_active();
    note_transition(host_drive_neighbours()->cdrom_data_read_active() != 0, loading, accel);
    return accel;
}

int fmv_skip_frame_step(void)
{
    if (!g_auto_skip_fmv || psx_netplay_active() || resimulating()) return 0;
    const uint32_t count = host_drive_neighbours()->mdec_decode_count();
    // A changed decode count means the movie decoder worked since the last look.
    const bool changed = count != s_fmv_skip_last_mdec;
    if (changed) s_fmv_skip_last_mdec = count;
    const bool xa = host_drive_neighbours()->cdrom_xa_stream_active() != 0;
    bool skip = false;
    if (changed && xa) {
        // With XA still active, one decode gives four skipped frames: this one, then holds 3, 2
        // and 1; hold 0 ends it.
        s_fmv_skip_hold = 4;
        skip = true;
    } else if (changed && g_fmv_skip_no_xa) {
        s_fmv_skip_hold = g_fmv_skip_no_xa_hold;
        skip = s_fmv_skip_hold > 0;
    } else if (changed) {
        // Decoding without XA only runs the hold down unless the title setting allows it, so
        // in-game decoder use is not skipped.
        if (s_fmv_skip_hold > 0) --s_fmv_skip_hold;
    } else if (s_fmv_skip_hold > 0) {
        --s_fmv_skip_hold;
        skip = s_fmv_skip_hold > 0 && (xa || g_fmv_skip_no_xa);
    }
    if (skip) skip_action();
    return skip;
}

void load_accel_steps_reset(void)
{
    s_load_run = 0;
    s_release_run = 0;
    // The entries stay in memory, but a total of 0 makes all of them unreachable.
    s_load_transition_total = 0;
    s_prev[0] = s_prev[1] = s_prev[2] = 0;
    s_fmv_skip_hold = 0;
    s_fmv_skip_last_mdec = 0;
    g_turbo_loads_frames = 0;
}

void fmv_skip_reset_hold(void)
{
    s_fmv_skip_hold = 0;
    s_fmv_skip_last_mdec = 0;
}

uint64_t load_transition_total(void) { return s_load_transition_total; }

int load_transition_at(uint64_t seq, LoadTransition* out)
{
    const uint64_t total = s_load_transition_total;
    // With a total of 600, numbers 88 to 599 are readable; older ones have been overwritten.
    if (!out || seq >= total || total - seq > LOAD_TRANSITION_RING) return 0;
    *out = s_load_transitions[seq % LOAD_TRANSITION_RING];
    return 1;
}

uint32_t load_transition_get(LoadTransition* dst, uint32_t n)
{
    return psx_ring_copy_newest(s_load_transitions, LOAD_TRANSITION_RING, s_load_transition_total, dst, n);
}

} // extern "C"
