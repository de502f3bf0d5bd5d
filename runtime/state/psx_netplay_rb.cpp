// The rollback engine without an engine: nothing held, replayed or recovered.
#include "state/psx_netplay_rb.h"


extern "C" {

// 0 stands for "no program counter held", so there is no address to resume from.
uint32_t psx_netplay_rb_sticky_bb_pc(void) { return 0; }
// Prepares a CPU copy for a digest taken at presentation. Returns 1 when the copy was made; with
// either pointer null it returns 0 and writes nothing, so the destination must not be hashed then.
int psx_netplay_rb_cpu_for_present_digest(CPUState* destination, const CPUState* source)
{
    if (!destination || !source)
        return 0;
    *destination = *source;
    // Cleared in the copy only, with the source left as it was. Two states that differ just in pc,
    // say one stopped at a block start and one further on, then give equal copies.
    destination->pc = 0;
    return 1;
}

int psx_netplay_rb_top_level_resume_active(void) { return 0; }
// 0 means no rewind began, so the caller carries on with the current frame and need not wait for a
// replay.
int psx_netplay_rb_begin_rewind(uint32_t frames) { return 0; }
int psx_netplay_rb_tip_extend(void) { return 0; }
int psx_netplay_rb_rewind_suppressed(void) { return 0; }
int psx_netplay_rb_fmv_defer_rewind(void) { return 0; }
int psx_netplay_rb_fmv_media_active(void) { return 0; }
int psx_netplay_rb_lockstep_no_invent(void) { return 0; }
int psx_netplay_rb_fmv_settle_active(void) { return 0; }
int psx_netplay_rb_fmv_desync_hold(void) { return 0; }
int psx_netplay_rb_post_fmv_heal_eligible(void) { return 0; }
int psx_netplay_rb_fmv_episode_unsafe(void) { return 0; }
int psx_netplay_rb_media_kf_probe_match(uint32_t frame) { return 0; }
int psx_netplay_rb_media_kf_on_ready(uint32_t frame) { return 0; }
int psx_netplay_rb_media_kf_busy(void) { return 0; }
int psx_netplay_rb_take_promote_sweep(void) { return 0; }
int psx_netplay_rb_fmv_unlock_grace_active(void) { return 0; }
int psx_netplay_rb_boot_dig0_gate(void) { return 0; }
uint32_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void) { return 0; }
int psx_netplay_rb_active(void) { return 0; }
int psx_netplay_rb_is_resimulating(void) { return 0; }
int psx_netplay_rb_tip_holding(void) { return 0; }
uint32_t psx_netplay_rb_episode_target(void) { return 0; }
uint32_t psx_netplay_rb_tip_hold_invent_slack(void) { return 0; }
int psx_netplay_rb_tip_hold_rereplay_pending(void) { return 0; }
uint32_t psx_netplay_rb_tip_hold_rereplay_from(void) { return 0; }
uint32_t psx_netplay_rb_tip_runway(void) { return 0; }
int psx_netplay_rb_ignore_peer_frame_commit(uint32_t frame) { return 0; }
int psx_netplay_rb_abort_resim_core_mismatch(uint32_t frame) { return 0; }
int psx_netplay_rb_load_pending(void) { return 0; }
int psx_netplay_rb_baseline_fork_cap(void) { return 0; }
// 0 grants nothing. The frame gate that lets play go on is psx_netplay_poll_admit, which returns
// 1.
int psx_netplay_rb_try_admit(uint32_t frame) { return 0; }
uint32_t psx_netplay_rb_confirmed_frontier(void) { return 0; }
uint32_t psx_netplay_rb_confirmed_remaining(void) { return 0; }
uint32_t psx_netplay_rb_episode_count(void) { return 0; }
// Nothing is replayed, so there are no ticks to take and the running total below stays 0 as well.
uint32_t psx_netplay_rb_take_replay_ticks(void) { return 0; }
uint32_t psx_netplay_rb_replay_ticks_total(void) { return 0; }
int psx_netplay_rb_phase(void) { return 0; }
uint32_t psx_netplay_rb_snap_count(void) { return 0; }
uint32_t psx_netplay_rb_rtt_estimate_ms(void) { return 0; }

void psx_netplay_rb_bind(CPUState* cpu) {}
void psx_netplay_rb_start(void) {}
void psx_netplay_rb_shutdown(void) {}
void psx_netplay_rb_cold_reset(void) {}
// Neither touches the CPU state nor jumps to resume_pc; execution continues where the caller left
// it.
void psx_netplay_rb_poll(CPUState* cpu, uint32_t resume_pc) {}
void psx_netplay_rb_flush_resume(void) {}
// No snapshot is taken, so psx_netplay_rb_snap_count remains 0 after any number of requests.
void psx_netplay_rb_request_snap(uint32_t frame) {}
void psx_netplay_rb_clear_fmv_desync_hold(void) {}
void psx_netplay_rb_request_post_fmv_heal_kf(void) {}
void psx_netplay_rb_poll_replay_stall(void) {}
void psx_netplay_rb_pump(void) {}
// The digest is not kept, and neither is the peer's below, so the two are never compared and
// psx_netplay_rb_boot_dig0_gate stays 0.
void psx_netplay_rb_boot_dig0_note_local(uint32_t digest) {}
void psx_netplay_rb_boot_dig0_note_peer(uint32_t digest) {}
void psx_netplay_rb_tip_hold_block_quiet(void) {}
void psx_netplay_rb_finish_frame(void) {}
void psx_netplay_rb_ownership_step(void) {}

} // extern "C"
