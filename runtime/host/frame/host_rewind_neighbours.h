// What the frame-loop units (the VBlank frame, pauses, hotkeys, frame
// input, pad sampling, the mice, audio output, load acceleration), the
// on-screen messages and the mods' setters ask of rewind and the rollback
// self-check: whether the self-check resimulates, replays or locks input,
// its load flush and frame finish, and rewind's switch, title block,
// browser and frame notes. The neutral row answers as a build without
// either: nothing resimulating, replayed or locked, rewind off and closed.
// The save-state wiring (host_state_rows_install) installs its entries
// over a copy of the row in force.
#pragma once
#include <stdint.h>

typedef struct HostRewindNeighbours {
    // the rollback self-check
    int (*selfcheck_resimulating)(void);
    void (*selfcheck_flush_load)(void);
    int (*selfcheck_replay_input)(void);
    int (*selfcheck_mash_override)(uint16_t* word);
    int (*selfcheck_input_locked)(void);
    void (*selfcheck_finish_frame)(int multitap_missing);
    // rewind
    int (*rewind_enabled)(void);
    int (*rewind_title_blocked)(void);
    void (*rewind_set_title_blocked)(int on);
    int (*rewind_is_open)(void);
    void (*rewind_toggle)(void);
    void (*rewind_note_frame)(void);
    void (*rewind_present_tick)(uint64_t ms);
    void (*rewind_nav_held)(int left, int right, int confirm, int cancel, uint64_t ms);
} HostRewindNeighbours;

// The row in force (never null).
const HostRewindNeighbours* host_rewind_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_rewind_neighbours_set(const HostRewindNeighbours* row);
void host_rewind_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostRewindNeighbours* host_rewind_neighbours_neutral(void);
