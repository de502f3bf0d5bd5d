// What the VBlank frame, dynamic resolution and the launcher bridge ask of
// the code layers: the overlay auto-capture tick, the code provider's
// poll, whether the autocompiler is at work, and the code generator's
// set-up from the launcher (1 when a rebuild path exists). The neutral row
// answers as a build without them: nothing to tick or poll, not busy, no
// rebuild path. Start-up (install_frame_rows) installs the capture,
// provider and autocompiler entries over a copy of the row in force.
#pragma once

#include "deduzo_launcher_c.h"

typedef struct HostCodeNeighbours {
    void (*overlay_autocapture_tick)(void);
    void (*code_provider_poll)(void);
    int (*autocompile_busy)(void);
    int (*codegen_setup_apply)(DeduzoLauncherCGameInfo* info);
} HostCodeNeighbours;

// The row in force (never null).
const HostCodeNeighbours* host_code_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_code_neighbours_set(const HostCodeNeighbours* row);
void host_code_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostCodeNeighbours* host_code_neighbours_neutral(void);
