// The neutral row of the in-game menus' neighbour table.
#include "host/menu/host_menu_neighbours.h"

namespace {

// Provides a table of do-nothing functions and the pointer to the table in force, so callers can
// call an entry without first testing whether menus exist. Installing a row swaps that pointer;
// null or a reset returns to the neutral table.
int no() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_two(int, int) {}
void ignore_text(const char*) {}
void no_osd(const char*, int) {}
void no_osd_draw(PsxSdlRenderer*) {}
int full_volume() { return 100; }
int no_binding(int, int, int, int) { return 0; }
int no_key(int, const uint8_t*, int) { return 0; }
const PsxMenuProvider* no_provider() { return nullptr; }

// Each entry of the struct needs a function here, as callers do not expect a null one.
const HostMenuNeighbours kNeutral = {
    .osd_push = no_osd,
    .osd_set_status = ignore_text,
    .osd_draw_sdl = no_osd_draw,
    .volume_get = full_volume,
    .volume_set = ignore_int,
    .volume_adjust = ignore_int,
    .keymap_match_event = no_binding,
    .keymap_down = no_key,
    .runtime_menu_open = no,
    .runtime_menu_is_open = no,
    .runtime_menu_close = nothing,
    .runtime_menu_input = ignore_two,
    .runtime_menu_set_fallback_enabled = ignore_int,
    .menu_builtin_provider = no_provider,
    .savestate_menu_set_state = ignore_two,
    .savestate_menu_note_slots_changed = nothing,
};

// Points at the neutral row from the start, so lookups work before any wiring has run.
const HostMenuNeighbours* s_row = &kNeutral;

} // namespace

const HostMenuNeighbours* host_menu_neighbours(void) { return s_row; }
// Keeps the pointer, not a copy: later changes to the caller's row take effect at once.
void host_menu_neighbours_set(const HostMenuNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_menu_neighbours_reset(void) { s_row = &kNeutral; }
const HostMenuNeighbours* host_menu_neighbours_neutral(void) { return &kNeutral; }
