// What the rewind capture and the rewind browser share inside the state
// area: one process-wide record.
#pragma once
#include <stdint.h>

#include <vector>

#include "state/psx_rewind.h"
#include "state/rbe_snap_ring.h"

namespace rewind_st {

constexpr uint32_t kThumbPixels = PSX_REWIND_THUMB_W * PSX_REWIND_THUMB_H;

struct Thumb {
    uint32_t tick;
    uint32_t pixels[kThumbPixels];
};

struct State {
    // preferences (-1 unset) and the live settings
    int pref_enabled = -1, pref_interval = -1, pref_depth = -1;
    uint32_t interval = 15, fmv_interval = 4, depth = 50;
    int enabled = -1; // -1 until the settings are evaluated

    rbe_snap_ring* ring = nullptr;
    Thumb* thumbs = nullptr; // depth records, oldest first
    uint32_t* ticks = nullptr;
    uint32_t thumb_depth = 0;
    uint32_t count = 0;
    uint32_t selection = 0;
    bool configured = false;
    bool capture_due = false;
    uint32_t frame_counter = 0;
    int64_t last_capture = -1;
    uint32_t bios_id = 0, entry_id = 0;
    bool title_blocked = false;
    bool load_pending = false;
    uint32_t load_tick = 0;
    bool panel_dirty = true;
    uint64_t captures = 0;
};

State& state();
// Evaluates the settings once (environment, then preferences).
void evaluate();
// Closes the browser (open 0, the closing animation armed).
void close_browser();
bool browser_open();
// Closed and still, no keys remembered.
void reset_browser();
// Tells the safe-point poll whether rewind needs it.
void wake_poll();

} // namespace rewind_st
