/* What the machine knows of the one title it plays, and of the retail BIOS
   shipped with it: the PCs and addresses of the title's own code that the
   bus, the trap reports and code tracking consult. Everything the machine
   does differently for this title is asked here, so the bus, the traps and
   the interpreter's opcode cases read as the console alone.
   Emulation thread only. */
#ifndef PSX_CORE_TITLE_H
#define PSX_CORE_TITLE_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-32 of the retail BIOS whose code the store rules below recognise. */
#define PSX_TITLE_RETAIL_BIOS_CRC 0x37157331u
/* RAM from here up holds the title's overlays: code tracking treats it as
   code loaded at run time (g_overlay_region_floor starts here). */
#define PSX_TITLE_OVERLAY_REGION_FLOOR 0x98000u
/* The title's event-callback table and its mask word, shown by an
   address-error report. */
#define PSX_TITLE_CALLBACK_TABLE 0x800DFEE0u
#define PSX_TITLE_CALLBACK_COUNT 11u
#define PSX_TITLE_CALLBACK_MASK 0x800DFF0Cu
/* The store PC of the one low-RAM rule that is not about words 0..15. */
#define PSX_TITLE_EVCB_STORE_PC 0x00001CE4u
/* The RAM word whose stores are kept in the watch ring below. */
#define PSX_TITLE_WATCHED_WORD 0x00079D44u

/* 1 when the code at RAM offset ram_off is still the unchanged copy of the
   retail BIOS ROM at rom_off (and the retail BIOS is mounted). */
int psx_title_retail_code_intact(uint32_t ram_off, uint32_t rom_off);

/* A word store to RAM offset p by the store at store_pc: 1 when the title's
   rules drop it (stores into low RAM that the title and its BIOS make at
   known PCs once the game proper runs); also feeds the watch ring. Reached
   only through psx_title_store_watched. */
int psx_title_ram_word_store(uint32_t p, uint32_t value, uint32_t store_pc);

/* The bus's one test on its word-store path: false for almost every store. */
static inline int psx_title_store_watched(uint32_t p, uint32_t store_pc)
{
    if (__builtin_expect(p > 15u && store_pc != PSX_TITLE_EVCB_STORE_PC, 1)) return p == PSX_TITLE_WATCHED_WORD;
    return 1;
}

/* 1 and *packet when a CPU store to GP0 at store_pc is the retail shell's
   command loop, which sends words of the packet that a0 walks; else 0. */
int psx_title_gp0_source(const CPUState* cpu, uint32_t store_pc, uint32_t* packet);

/* ---- backdrop loop ----
   The title's backdrop loop keeps its state in registers and memory: a
   count in r23, a table pointer in r20 (word n after it is the span of row
   n, past a 0x400-byte header), a cursor in r16 whose byte 3 is a flag, and
   a word at scratchpad 0x174. Read for the widescreen backdrop's record and
   window, in this order: the scratch word, the flag byte, then the span. */
typedef struct PsxTitleBackdropRegs {
    int32_t count_low;   /* r23's low half, signed */
    uint32_t scratch_hi; /* high half of scratchpad word 0x174 */
    uint32_t flag_byte;  /* byte 3 at r16 */
    uint32_t table;      /* r20 */
    uint32_t cursor;     /* r16 */
    int has_span;        /* the count is a row (1..256) */
    uint32_t span_lo, span_hi;
} PsxTitleBackdropRegs;
void psx_title_backdrop_regs(CPUState* cpu, PsxTitleBackdropRegs* out);

/* ---- intro ordering tables ----
   Remembered for hooks of the intro sequence: one batch (optionally tagged
   "CODE", "GLOW" or "BOX_") and a sibling scene. Only word-aligned KSEG0
   addresses in 0x800F0000..0x800F7FFF are taken. */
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

#endif /* PSX_CORE_TITLE_H */
