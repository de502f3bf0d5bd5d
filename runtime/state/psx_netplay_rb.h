/* The rollback engine interface. No engine is part of this program: nothing
   is recorded or resimulated. psx_netplay_rb_recover_null_pc is the core's
   scheduler hook (psx_state_hooks.h) and gives no recovery. Plain C. */
#ifndef PSX_PSX_NETPLAY_RB_H
#define PSX_PSX_NETPLAY_RB_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"
#include "core/psx_state_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers callers rely on. */
uint32_t psx_netplay_rb_sticky_bb_pc(void);
/* The answer is not covered by the fixed 0 promised below, so it has to be read, not assumed.
   source is const: it is only read, and the result goes to destination. */
int psx_netplay_rb_cpu_for_present_digest(CPUState* destination, const CPUState* source);

/* No engine: 0. */
int psx_netplay_rb_top_level_resume_active(void);
/* With the answer fixed at 0 whatever frames is, a caller must not wait for a rewind to begin or
   count on guest state having moved. */
int psx_netplay_rb_begin_rewind(uint32_t frames);
int psx_netplay_rb_tip_extend(void);
int psx_netplay_rb_rewind_suppressed(void);
int psx_netplay_rb_fmv_defer_rewind(void);
int psx_netplay_rb_fmv_media_active(void);
int psx_netplay_rb_lockstep_no_invent(void);
int psx_netplay_rb_fmv_settle_active(void);
int psx_netplay_rb_fmv_desync_hold(void);
int psx_netplay_rb_post_fmv_heal_eligible(void);
int psx_netplay_rb_fmv_episode_unsafe(void);
int psx_netplay_rb_media_kf_probe_match(uint32_t frame);
int psx_netplay_rb_media_kf_on_ready(uint32_t frame);
int psx_netplay_rb_media_kf_busy(void);
int psx_netplay_rb_take_promote_sweep(void);
int psx_netplay_rb_fmv_unlock_grace_active(void);
int psx_netplay_rb_boot_dig0_gate(void);
uint32_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void);
int psx_netplay_rb_active(void);
/* Stays 0, so a branch taken only while resimulating is not entered through this test. */
int psx_netplay_rb_is_resimulating(void);
int psx_netplay_rb_tip_holding(void);
uint32_t psx_netplay_rb_episode_target(void);
uint32_t psx_netplay_rb_tip_hold_invent_slack(void);
int psx_netplay_rb_tip_hold_rereplay_pending(void);
uint32_t psx_netplay_rb_tip_hold_rereplay_from(void);
uint32_t psx_netplay_rb_tip_runway(void);
int psx_netplay_rb_ignore_peer_frame_commit(uint32_t frame);
int psx_netplay_rb_abort_resim_core_mismatch(uint32_t frame);
int psx_netplay_rb_load_pending(void);
int psx_netplay_rb_baseline_fork_cap(void);
/* 0 for every frame: a loop that runs until this turns nonzero would not end. */
int psx_netplay_rb_try_admit(uint32_t frame);
uint32_t psx_netplay_rb_confirmed_frontier(void);
uint32_t psx_netplay_rb_confirmed_remaining(void);
uint32_t psx_netplay_rb_episode_count(void);
/* Adding the answer to a running total leaves the total as it was, however often it is taken. */
uint32_t psx_netplay_rb_take_replay_ticks(void);
uint32_t psx_netplay_rb_replay_ticks_total(void);
int psx_netplay_rb_phase(void);
uint32_t psx_netplay_rb_snap_count(void);
uint32_t psx_netplay_rb_rtt_estimate_ms(void);

/* No engine: nothing to do. */
void psx_netplay_rb_bind(CPUState* cpu);
/* The calls in this group change nothing, so no order between bind, start, poll and shutdown is
   needed. */
void psx_netplay_rb_start(void);
void psx_netplay_rb_shutdown(void);
void psx_netplay_rb_cold_reset(void);
/* cpu is not const, yet the registers stay as they were and resume_pc is not acted on. */
void psx_netplay_rb_poll(CPUState* cpu, uint32_t resume_pc);
void psx_netplay_rb_flush_resume(void);
void psx_netplay_rb_request_snap(uint32_t frame);
void psx_netplay_rb_clear_fmv_desync_hold(void);
void psx_netplay_rb_request_post_fmv_heal_kf(void);
void psx_netplay_rb_poll_replay_stall(void);
void psx_netplay_rb_pump(void);
/* Neither digest is kept: noting two that differ still leaves
   psx_netplay_rb_boot_dig0_mismatch_since_ms at 0. */
void psx_netplay_rb_boot_dig0_note_local(uint32_t digest);
void psx_netplay_rb_boot_dig0_note_peer(uint32_t digest);
void psx_netplay_rb_tip_hold_block_quiet(void);
void psx_netplay_rb_finish_frame(void);
void psx_netplay_rb_ownership_step(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_PSX_NETPLAY_RB_H */
