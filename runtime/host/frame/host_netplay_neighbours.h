// What the frame-loop units (the VBlank frame, pauses, hotkeys, the present
// step, the software presenter, load acceleration, dynamic resolution, the
// aspect, force feedback) ask of netplay: resimulation and rollback, the
// catch-up budget, the simulation tick, the frame's finish and present
// notes, the host role, save and load requests, and the locked
// presentation with the local player's viewport. The neutral row answers
// as a build without netplay: nothing resimulating or held, no budget,
// tick zero, not the host, requests refused, presentation free.
#pragma once
#include <stdint.h>

typedef struct HostNetplayNeighbours {
    int (*netplay_resimulating)(void);
    void (*netplay_soft_exit)(const char* reason);
    void (*netplay_barrier_admit)(int slot);
    // rollback
    void (*netplay_rb_flush_resume)(void);
    int (*netplay_rb_tip_holding)(void);
    int (*netplay_rb_fmv_media_active)(void);
    uint32_t (*netplay_rb_confirmed_remaining)(void);
    uint32_t (*netplay_rb_episode_target)(void);
    // catch-up and the frame
    int (*netplay_catchup_budget)(void);
    void (*netplay_catchup_consume_frame)(void);
    void (*netplay_finish_frame)(void);
    uint32_t (*netplay_sim_tick)(void);
    void (*netplay_hold_last_present_tick)(void);
    void (*netplay_note_present)(void);
    // the host role and its requests
    int (*netplay_is_host)(void);
    int (*netplay_request_save)(void);
    int (*netplay_request_load)(void);
    // 1 while presentation is locked for netplay (native scale, no hires)
    int (*netplay_presentation_locked)(void);
    // 1 when only the local player's part of the picture is shown: port 0
    // or 1, vertical split (halves side by side) or horizontal
    int (*netplay_local_viewport)(int* port, int* vertical);
} HostNetplayNeighbours;

// The row in force (never null).
const HostNetplayNeighbours* host_netplay_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_netplay_neighbours_set(const HostNetplayNeighbours* row);
void host_netplay_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostNetplayNeighbours* host_netplay_neighbours_neutral(void);
