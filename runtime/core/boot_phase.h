/* The machine's boot phase: whether the game proper runs yet (the BIOS and
   the shell behind it). The dispatch trace decides the moment and sets it;
   the bus, the devices, the host and save states read it here. Plain C. */
#ifndef PSX_CORE_BOOT_PHASE_H
#define PSX_CORE_BOOT_PHASE_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 once the game proper has started, else 0. */
int psx_game_started(void);
/* Sets the phase and returns it. The dispatch trace is its writer (the
   marker, a new game range, a restored state through
   fntrace_restore_game_started, which keeps the trace's own arming in
   step); only a machine without the trace sets it here directly. */
int psx_game_started_set(int flag);

#ifdef __cplusplus
}
#endif

#endif
