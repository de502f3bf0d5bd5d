// Host pauses: the guest is frozen by not returning from the VBlank frame.
// This unit owns the host pause stack with its refuse probe, the service
// step that applies what the in-game menu posted, the nested loops (host
// pause, save-state panel, rewind browser, runtime menu) with their common
// frame and resume actions, the input guard that keeps confirm buttons
// from reaching the game after a pause, and the front-end notifications of
// the save-state system. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_PAUSE_MAX 8

typedef int (*HostPauseRefuseProbe)(const char* reason);

// 1 pushed; 0 refused by the probe or with 8 requests stacked. The name is
// kept, not copied; null is stored as "host".
int psx_host_pause_push(const char* name);
// Removes the top request; the new depth (0 when the stack was empty).
int psx_host_pause_pop(void);
int psx_host_pause_depth(void);
const char* psx_host_pause_reason(void);
void psx_host_pause_set_refuse_probe(HostPauseRefuseProbe probe);
// The probe start-up installs: refuses every request while netplay runs.
int host_pause_refuse_netplay(const char* reason);

void host_pause_service(void);
void host_pause_loop(void);
void savestate_menu_host_pause_loop(void);
void rewind_host_pause_loop(void);
void runtime_menu_host_loop(void);
// The redraw every loop makes; the software renderer's form.
void host_pause_redraw(void);
void rewind_pause_present(void);

// The save-state panel.
extern int32_t savestate_menu_open;
extern int32_t savestate_menu_slot;
extern int32_t savestate_menu_open_key;
extern int32_t savestate_menu_ignore_toggle_release;
void savestate_menu_set_open(int open);
void savestate_menu_move(int delta);
void savestate_menu_submit(int save);

// The input guard (SDL tick values, 0 = off), and its test.
extern uint32_t g_savestate_input_guard_min_until;
extern uint32_t g_savestate_input_guard_max_until;
void savestate_input_guard_arm(void);
int savestate_input_guard_active(void);
// 1 while game input is suppressed now (the rule the pad sampling applies).
int savestate_input_guard_blocks(uint32_t now_ms);

void rewind_poll_nav(uint64_t now_ms);

// The Back + left-stick chord as last seen by the runtime-menu check.
extern int32_t runtime_menu_chord_was;

// Front-end hooks of the save-state system.
void psx_frontend_on_savestate_notify(int is_load, int slot, int ok);
void psx_frontend_on_savestate_refused(const char* message);
void psx_frontend_on_savestate_loaded(void);
void psx_frontend_on_rb_snap_loaded(void);

// Forgets the stack, the panel and the guard (tests, a new session).
void host_pause_reset(void);

#ifdef __cplusplus
}
#endif
