/* Ordering tables of the title's intro sequence, remembered for hooks of
   that sequence: one batch (optionally tagged "CODE", "GLOW" or "BOX_") and
   a sibling scene. Only word-aligned KSEG0 addresses in 0x800F0000..
   0x800F7FFF are taken. Emulation thread only. Plain C. */
#ifndef PSX_DEVICES_QV_INTRO_OT_H
#define PSX_DEVICES_QV_INTRO_OT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_qv_note_wood_batch_ot(uint32_t address);
/* tag: four characters, the first in the lowest byte. */
void psx_qv_note_wood_batch_ot_tagged(uint32_t address, uint32_t tag);
/* The "CODE", then "GLOW", then "BOX_" table, else the plain one; 0: none. */
uint32_t psx_qv_wood_batch_ot(void);
void psx_qv_note_sibling_ot_hint(uint32_t address);
uint32_t psx_qv_sibling_ot_hint(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_DEVICES_QV_INTRO_OT_H */
