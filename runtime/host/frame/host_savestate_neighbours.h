// What the pauses and their hotkeys, the VR readiness receipt, the mods'
// setters and the diagnostics ask of save states: the title block, the
// slots, save and load requests, and the status record with its JSON. The
// neutral row answers as a build without save states: nothing blocked, no
// slot, requests refused, the status zero and its JSON empty. The
// save-state wiring (host_state_rows_install) installs its entries over a
// copy of the row in force.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The save-state status the receipt matches a requested load against.
typedef struct HostSavestateStatus {
    uint64_t generation;
    int32_t pending, last_result, last_op, last_slot; // op 1 save, 2 load; result 1 ok, 0 failed
} HostSavestateStatus;

typedef struct HostSavestateNeighbours {
    int (*savestate_title_blocked)(void);
    void (*savestate_set_title_blocked)(int on);
    int (*savestate_slot_exists)(int slot);
    int (*savestate_request_save)(int slot);
    int (*savestate_request_load)(int slot);
    void (*savestate_status)(HostSavestateStatus* out);
    // JSON members of the save-state status, without braces
    void (*savestate_status_json)(char* buffer, size_t size);
} HostSavestateNeighbours;

// The row in force (never null).
const HostSavestateNeighbours* host_savestate_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_savestate_neighbours_set(const HostSavestateNeighbours* row);
void host_savestate_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostSavestateNeighbours* host_savestate_neighbours_neutral(void);
