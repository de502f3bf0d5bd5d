// The netplay frame scheduler without a session.
#include "state/psx_netplay_sched.h"


extern "C" {

// Answers the scheduler's questions as if no peer existed: ticks pass through unchanged, and the
// void hooks keep no state, so they can be called in any order.
uint32_t np_sched_wire_for_sim(uint32_t tick) { return tick; }
int np_sched_real_delay_enabled(void) { return 1; }
int np_sched_on_remote_miss(uint32_t tick, const char** reason)
{
    // reason may be null; otherwise it is set to a string literal, which the caller must not free.
    if (reason)
        *reason = "stub";
    return 1;
}
const char* np_sched_admit_stall_tag(void) { return ""; }
int np_sched_pre_admit(uint32_t tick) { return 0; }

void np_sched_bind(void) {}
void np_sched_reset_session(void) {}
void np_sched_sync_delay_from_session(void) {}
void np_sched_note_remote_hit(uint32_t tick) {}
void np_sched_post_admit(uint32_t tick) {}
void np_sched_set_admit_stall(const char* tag) {}
void np_sched_clear_admit_stall(void) {}
void np_sched_note_mispredict(uint32_t tick) {}
void np_sched_note_episode_boundary(uint32_t tick) {}
void psx_netplay_timesync_on_episode_boundary(uint32_t tick) {}
void np_sched_arm_absurd_invent_catchup(void) {}

} // extern "C"
