// Dynamic resolution in the running program: decides per session whether
// it can work and between which scales, measures each VBlank how busy the
// host was (or what the OpenGL render thread's rendering cost), tells the
// controllers about events that make a measurement meaningless, switches
// controllers when the render thread starts or stops, steps the renderer to
// the chosen level, writes the optional CSV trace and answers the
// inspection server. OpenGL only; emulation thread.
#pragma once
#include <stdint.h>

#include "host/dynres/dynres_controllers.h"

#ifdef __cplusplus
extern "C" {
#endif

// (Re)initialises for the session: at start-up once the OpenGL context
// exists and after every live resolution change.
void dynres_setup(void);
// Once per VBlank after the frame's present.
void dynres_tick(void);
void dynres_apply_level(int level);

// Ticks the wall-clock pacer waited this frame (the frame adds them).
void dynres_add_pacer_wait(uint64_t ticks);
// A hold of `seconds` asked for by the end of a pause, the runtime menu or
// a save-state load; reported as "savestate load".
void dynres_request_hold(double seconds);
// Switches the controllers off (a live change that no longer wants them).
void dynres_switch_off(void);
// Switches an inert set-up on (a live change that wants dynamic resolution
// although its floor equals its ceiling).
void dynres_switch_on(void);
int dynres_enabled(void);

void psx_dynres_summary(int* enabled, int* level, int* floor, int* ceiling);
// -1 when off; else forces (level >= 1) or releases the active controller's
// level, applies it and returns the level in force.
int psx_dynres_force(int level);
// Status members (no braces); the length written.
int psx_dynres_status_json(char* buffer, int size);

// The active controllers, for the frame report and tests.
const DynresState* dynres_frame_state(void);
const DynrtState* dynres_render_state(void);

#ifdef __cplusplus
}
#endif
