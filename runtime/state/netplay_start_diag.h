/* Diagnostics of the Start button's way from the host to the guest, for
   comparing offline and online runs: start-bisect (PSX_START_BISECT and its
   PSX_START_BISECT_NO_* variants) and start-consumer (PSX_START_CONSUMER).
   Each switch is on only for the value "1" and is announced once on
   standard error. Plain C. */
#ifndef PSX_NETPLAY_START_DIAG_H
#define PSX_NETPLAY_START_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int psx_start_bisect_enabled(void);
int psx_start_bisect_no_gc_update_in_admit(void);
int psx_start_bisect_no_tiphold_capture(void);
int psx_start_bisect_no_catchup(void);
int psx_start_bisect_no_replay_produce(void);
int psx_start_bisect_spin_log(void);
int psx_start_consumer_enabled(void);
/* One line per call while start-bisect is on; the samples are the Start
   bit as SDL, the capture, the debounce and the controller port saw it
   (1 held, 0 released, negative unknown). */
void psx_start_bisect_log(const char* path, uint32_t sim_tick, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim);
/* With start-consumer on: 1, 2, 3, ... per call; else 0. */
uint32_t psx_start_consumer_offline_frame(void);
/* One line per change of port 0..2's Start bit (or of the sim tick). */
void psx_start_consumer_note(int port, uint32_t sim_tick, uint16_t buttons);
/* Forgets what was read and seen (tests). */
void psx_start_diag_reset(void);

#ifdef __cplusplus
}
#endif

#endif
