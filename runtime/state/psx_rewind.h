/* Rewind: the last few seconds of play kept as in-memory snapshots (raw
   state blobs with a 128 x 96 thumbnail), captured every few presented
   frames at the guest's next safe point, and the browser strip that lets
   the player pick one. Picking one drops every newer snapshot and resumes
   the guest there at the next safe point. Settings come from the user's
   preferences, which PSX_REWIND, PSX_REWIND_INTERVAL,
   PSX_REWIND_FMV_INTERVAL and PSX_REWIND_DEPTH override. Emulation thread
   only. Plain C; functions answer 1/0. */
#ifndef PSX_REWIND_H
#define PSX_REWIND_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_REWIND_THUMB_W 128
#define PSX_REWIND_THUMB_H 96
#define PSX_REWIND_PANEL_W 640
#define PSX_REWIND_PANEL_H 176

/* ---- settings, ring and capture ---- */
void psx_rewind_set_enabled(int on);
void psx_rewind_set_interval(int frames);
void psx_rewind_set_depth(int snapshots);
/* Nearest allowed value, a tie going to the smaller: 1, 4, 8, 12, 15
   frames; 50, 100, 150, 200 snapshots. */
uint32_t psx_rewind_snap_interval(int frames);
uint32_t psx_rewind_snap_depth(int snapshots);
int psx_rewind_enabled(void);
void psx_rewind_configure(uint32_t bios_id, uint32_t entry_id);
void psx_rewind_shutdown(void);
/* Shut down, and the preferences and settings forgotten (a new session). */
void psx_rewind_reset(void);
/* Empties the history (a disc swap); how many snapshots were held. */
uint32_t psx_rewind_discard_history(void);
uint32_t psx_rewind_snap_count(void);
int psx_rewind_title_blocked(void);
void psx_rewind_set_title_blocked(int blocked);
/* Once per presented frame. */
void psx_rewind_note_frame(void);
/* The safe-point poll: a pending rewind load (does not return when it
   succeeds), else a due capture. */
void psx_rewind_poll_now(CPUState* cpu, uint32_t resume_hint);
/* 1 while the poll has something to do (a capture due, a load pending). */
int psx_rewind_poll_wanted(void);

/* What the settings and the ring are now (tests, the bench, diagnostics). */
typedef struct PsxRewindInfo {
    int32_t enabled;
    uint32_t interval, fmv_interval, depth;
    uint32_t count;
    uint32_t frame_counter;
    uint32_t oldest_tick, newest_tick;
    uint64_t ring_bytes;
    uint64_t evicted;
    uint64_t captures;
    uint32_t selection;
} PsxRewindInfo;
void psx_rewind_get_info(PsxRewindInfo* out);
/* The snapshot blob of a tick (owned by the ring), or null. */
const uint8_t* psx_rewind_snapshot(uint32_t tick, uint64_t* out_size);
/* Tick of the held thumbnail at index (0 = oldest), or 0. */
uint32_t psx_rewind_tick_at(uint32_t index);

/* ---- the browser ---- */
int psx_rewind_toggle(void);
int psx_rewind_is_open(void);
uint32_t psx_rewind_move(int delta);
int psx_rewind_accept(void);
int psx_rewind_cancel(void);
void psx_rewind_nav_held(int left, int right, int accept, int cancel, uint64_t now_ms);
void psx_rewind_present_tick(uint64_t now_ms);
float psx_rewind_slide(void);
int psx_rewind_needs_present(void);
/* The 640 x 176 ARGB panel while the strip shows (slide above 0.01). */
int psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif /* PSX_REWIND_H */
