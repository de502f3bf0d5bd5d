/* The netplay session interface. The transport is not part of this program:
   every operation answers as if no session ran, and callers take their
   offline paths. psx_netplay_active and psx_netplay_poll_snap are the
   core's safe-point hooks (psx_state_hooks.h). Plain C. */
#ifndef PSX_PSX_NETPLAY_H
#define PSX_PSX_NETPLAY_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_net_pad.h"
#include "state/psx_netplay_config.h"
#include "core/psx_state_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers callers rely on. */
int psx_netplay_is_resimulating(void);
/* Returns -1 for every configuration, and the pointer is not read. */
int psx_netplay_start(const PsxNetplayConfig* config);
/* Non-zero means the next frame may run. It is always 1, so the frame loop never stalls on it. */
int psx_netplay_poll_admit(void);
/* -1 means no slot; test for a negative value before using it as an index. */
int psx_netplay_local_slot(void);
int psx_netplay_local_port(void);
/* Counted in frames, always 2. */
int psx_netplay_input_delay(void);
uint32_t psx_netplay_running_liveness_timeout_ms(void);
const char* psx_netplay_transport_name(void);
/* Returns 0 and, when buttons is not null, stores 0xFFFF, the active-low pattern for a pad with
   nothing pressed. */
int psx_netplay_live_pad_buttons(int port, uint16_t* buttons);
/* The buffer and both counters may be null. The text is "off", cut to size, and the counters
   become 0. */
int psx_netplay_diag_snapshot(char* buffer, size_t size, uint64_t* frames, uint64_t* resims);
void psx_netplay_link_diag(char* buffer, size_t size);
void psx_netplay_admit_wait_info(char* buffer, size_t size, uint32_t* waited_ms, uint32_t* missing);
/* Returns 1 after putting the pads in their neutral session state. Call it only when live pad
   state may be overwritten, as it acts even though no session runs. */
int psx_netplay_release_pads(void);

/* No session: 0. */
int psx_netplay_peer_seats(void);
int psx_netplay_is_running(void);
int psx_netplay_ice_failed(void);
int psx_netplay_is_spectator(void);
int psx_netplay_host_spectates(void);
int psx_netplay_input_player(void);
uint32_t psx_netplay_sim_tick(void);
int psx_netplay_content_note(const char* text);
int psx_netplay_seat_count(void);
/* The pad is written only on a non-zero result, which does not occur here, so do not read it after
   0. */
int psx_netplay_sim_pad(int port, PsxNetPad* pad);
int psx_netplay_local_view_shed(void);
/* On 0 neither port nor vertical has been written. */
int psx_netplay_local_view(int* port, int* vertical);
int psx_netplay_ice_stash_from_lobby(void);
int psx_netplay_ice_stash_held(void);
int psx_netplay_cd_bisect_active(void);
int psx_netplay_needs_local_sample(void);
int psx_netplay_input_desync(void);
int psx_netplay_peer_disconnected(void);
int psx_netplay_is_host(void);
/* 0 here means the request was not taken up by a session; the same goes for the load request
   below. */
int psx_netplay_request_save(int slot);
int psx_netplay_request_load(int slot);
int psx_netplay_in_load_barrier(void);
int psx_netplay_consume_load_apply_failed(void);
int psx_netplay_remote_lead(void);
int psx_netplay_catchup_budget(void);
uint32_t psx_netplay_resolved_through(void);
uint32_t psx_netplay_hash_confirm_through(void);
/* 0 is also the value for delay mode in PsxNetplayConfig. It does not reflect the configured mode. */
int psx_netplay_rollback_mode(void);

/* No session: nothing to do. */
void psx_netplay_diag_tick(void);
void psx_netplay_present_local_view(void);
void psx_netplay_local_view_clear(void);
void psx_netplay_ice_stash_discard(void);
void psx_netplay_shutdown(void);
void psx_netplay_cold_reset(void);
/* The sample is dropped, so psx_netplay_sim_pad does not return it later. */
void psx_netplay_stage_local(int port, const PsxNetPad* pad);
void psx_netplay_pad_trace_dev(const char* label);
void psx_netplay_on_rb_snap_loaded(void);
void psx_netplay_hc_fork_recovery_restart(void);
void psx_netplay_hc_fork_recovery_clear(void);
void psx_netplay_cd_bisect_arm(uint32_t frame);
void psx_netplay_touch_peer_liveness(void);
void psx_netplay_bind_guest_saves(const char* folder);
void psx_netplay_pump(void);
void psx_netplay_finish_frame(void);
void psx_netplay_catchup_consume_frame(void);
/* Does not block, whatever number of milliseconds is passed. */
void psx_netplay_wait_recv(uint32_t ms);
void psx_netplay_bind_cpu(CPUState* cpu);

#ifdef __cplusplus
}
#endif

#endif /* PSX_PSX_NETPLAY_H */
