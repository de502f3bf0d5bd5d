// The mods' frame hooks: functions the VBlank frame runs once a frame, in
// registration order, after the frame's audio step (the frame limit,
// tests and mods register them). One list with one reset.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Appends a hook run once per frame, in registration order; null ignored.
void mod_register_frame_hook(void (*fn)(void));
// 1 when fn is in the list.
int mod_frame_hook_registered(void (*fn)(void));
// Runs every hook once, in registration order.
void mod_frame_hooks_run(void);
// Empties the list.
void mod_frame_hooks_reset(void);

#ifdef __cplusplus
}
#endif
