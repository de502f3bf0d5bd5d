// The in-game menu host table: the one PsxMenuHost instance handed to the
// menu provider when it attaches, its callbacks, the attach step, the input
// and draw forwarding to the provider, the disc-change hook that remembers
// the inserted disc, and the menu's status members for the inspection
// server.
//
// A callback never acts on the machine: it posts into the in-game menu
// exchange (menu_exchange.h) under its mutex or by an atomic exchange and
// returns; the host pause service carries the posts out on the emulation
// thread. The exchange mutex is always taken before the renderer's
// applied-resolution lock, never after it.
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"

// The host's table (version 1; the last two fields are set at attach).
const PsxMenuHost* menu_host_table(void);

// Attaches the in-game menu once per run (emulation thread).
void deduzo_overlay_setup(const char* argv0);

// Forwarding to the attached provider.
int ovl_sink(const union PsxEvent* event, void* context);
void ovl_draw(int width, int height, void* context);

// Status members for the inspection server (no braces); the length written.
int psx_debug_menu_host_json(char* buffer, int size);

// Registers the disc-change hook with the disc tray for a session that
// runs disc `disc` from `path` and keeps its settings in `settings_path`.
void menu_host_register_disc_hook(int disc, const char* path, const char* settings_path);
// The hook itself (context: the session record registered above).
void menu_host_disc_changed(void* context, int disc, const char* path);

// Restart bits of a requested record against what runs now and what the
// renderer started with; takes the exchange mutex.
uint32_t menu_host_restart_bits(const PsxHostVideoSettings& requested);

// Forgets the attach and what the menu posted (tests, a new session).
void menu_host_reset(void);
