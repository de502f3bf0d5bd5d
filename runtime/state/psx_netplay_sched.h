/* The netplay frame scheduler interface: without a session every tick goes
   out unchanged and nothing waits. Plain C. */
#ifndef PSX_PSX_NETPLAY_SCHED_H
#define PSX_PSX_NETPLAY_SCHED_H

#include <stddef.h>
#include <stdint.h>


#ifdef __cplusplus
extern "C" {
#endif

/* Answers callers rely on. */
uint32_t np_sched_wire_for_sim(uint32_t tick);
int np_sched_real_delay_enabled(void);
int np_sched_on_remote_miss(uint32_t tick, const char** reason);
const char* np_sched_admit_stall_tag(void);
int np_sched_pre_admit(uint32_t tick);

/* No session: nothing to do. */
void np_sched_bind(void);
void np_sched_reset_session(void);
void np_sched_sync_delay_from_session(void);
void np_sched_note_remote_hit(uint32_t tick);
void np_sched_post_admit(uint32_t tick);
void np_sched_set_admit_stall(const char* tag);
void np_sched_clear_admit_stall(void);
void np_sched_note_mispredict(uint32_t tick);
void np_sched_note_episode_boundary(uint32_t tick);
void psx_netplay_timesync_on_episode_boundary(uint32_t tick);
void np_sched_arm_absurd_invent_catchup(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_PSX_NETPLAY_SCHED_H */
