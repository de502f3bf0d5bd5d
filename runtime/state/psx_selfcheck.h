/* The rollback determinism self-check (PSX_RB_SELFCHECK): at intervals it
   snapshots the machine at a block boundary, records a span of frames of
   state digests and pad input, then restores the snapshot and replays the
   same input several times, comparing the runs frame by frame, and logs
   PASS or FAIL per window with the first diverging frame and the parts of
   the machine that differ. Needs the HLE scheduler (every restore resumes
   the guest through it); never runs during netplay. Emulation thread only.
   Plain C. */
#ifndef PSX_SELFCHECK_H
#define PSX_SELFCHECK_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_selfcheck_init(CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc);
/* Off, and everything forgotten (a new session). */
void psx_selfcheck_reset(void);
/* Phase: 0 off, 1 idle, 2 armed, 3 recording, 4 load pending, 5 replaying. */
int psx_selfcheck_phase(void);
int psx_selfcheck_defer_present(void);
int psx_selfcheck_resim_active(void);
int psx_selfcheck_replay_input(void);
int psx_selfcheck_input_locked(void);
void psx_selfcheck_note_pad(int port, uint16_t buttons, const uint8_t axes[4], uint8_t type);
int psx_selfcheck_mash_override(uint16_t* word);
/* The interrupt check's poll: the window snapshot, or a load. */
void psx_selfcheck_poll_now(CPUState* cpu, uint32_t resume_hint);
int psx_selfcheck_poll_wanted(void);
/* Once per VBlank frame after input. */
void psx_selfcheck_finish_frame(int postpone);
/* After the frame was presented: a pending load. */
void psx_selfcheck_flush_load(void);

typedef struct PsxSelfcheckTotals {
    uint32_t windows, passed, failed, aborted;
} PsxSelfcheckTotals;
void psx_selfcheck_totals(PsxSelfcheckTotals* out);

#ifdef __cplusplus
}
#endif

#endif /* PSX_SELFCHECK_H */
