// Two decisions of each VBlank frame: whether a disc load is accelerated
// (with a ring noting every change of the load state) and whether a movie
// is skipped automatically. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOAD_TRANSITION_RING 512u

typedef struct LoadTransition {
    uint32_t frame;
    uint32_t ms;
    uint16_t load_run;
    uint8_t data_read;
    uint8_t loading;
    uint8_t accelerating;
} LoadTransition;

// Title settings.
extern int32_t g_turbo_loads_enabled;
extern int32_t g_turbo_load_release_frames;
extern double g_turbo_load_wall_multiplier;
extern int32_t g_turbo_audio_sink_enabled;
extern uint64_t g_turbo_loads_frames;
extern int32_t g_auto_skip_fmv;
extern int32_t g_fmv_skip_no_xa;
extern int32_t g_fmv_skip_no_xa_hold;
extern uint32_t g_fmv_skip_movie_id;
extern uint32_t g_fmv_skip_total_table;
extern uint16_t g_fmv_skip_end_total;

// 1 while this frame accelerates a load.
int load_accel_frame_step(void);
// 1 while this frame skips a movie (and has pushed it towards its end).
int fmv_skip_frame_step(void);
// Clears the counters and the last-seen state.
void load_accel_steps_reset(void);
// Forgets the movie-skip hold and the last decode count seen (session reset).
void fmv_skip_reset_hold(void);

uint64_t load_transition_total(void);
// The newest min(n, total, 512) entries, oldest first.
uint32_t load_transition_get(LoadTransition* dst, uint32_t n);
// The entry with running number `seq`: 1 while it is still in the ring
// (seq < total and total - seq <= 512), else 0.
int load_transition_at(uint64_t seq, LoadTransition* out);

#ifdef __cplusplus
}
#endif
