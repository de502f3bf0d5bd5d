/* The save state's sections: each unit that keeps machine state registers
   one row saying how big its section is, how to write it, how to check one
   read back and how to apply it. The state writer and loader walk the rows
   in the order of their positions (the order of a state on disk) and know
   nothing else about the units. Plain C. */
#ifndef PSX_CORE_STATE_SECTIONS_H
#define PSX_CORE_STATE_SECTIONS_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Section ids on disk; they never change. */
enum {
    PSX_SECTION_CPU = 1,
    PSX_SECTION_RAM = 2,
    PSX_SECTION_SCRATCHPAD = 3,
    PSX_SECTION_IRQ = 4,
    PSX_SECTION_TIMERS = 5,
    PSX_SECTION_CYCLES = 6,
    PSX_SECTION_GPU = 7,
    PSX_SECTION_VRAM = 8,
    PSX_SECTION_SPU = 9,
    PSX_SECTION_SPU_RAM = 10,
    PSX_SECTION_CDROM = 11,
    PSX_SECTION_DMA = 12,
    PSX_SECTION_SIO = 13,
    PSX_SECTION_DIRTY = 14,
    PSX_SECTION_MDEC = 15,
    PSX_SECTION_ICACHE = 16,
    PSX_SECTION_MOD_MEMORY = 17,
    PSX_SECTION_GAME_STARTED = 18,
    PSX_SECTION_CYCLE_SCALE = 19,
    PSX_SECTION_CPU_TIMING = 20,
    PSX_SECTION_SPU_CD = 21,
};

/* Positions: the order sections are written in (and so applied in). */
enum {
    PSX_STATE_AT_CPU,
    PSX_STATE_AT_RAM,
    PSX_STATE_AT_SCRATCHPAD,
    PSX_STATE_AT_MOD_MEMORY,
    PSX_STATE_AT_IRQ,
    PSX_STATE_AT_TIMERS,
    PSX_STATE_AT_CYCLES,
    PSX_STATE_AT_GPU,
    PSX_STATE_AT_VRAM,
    PSX_STATE_AT_SPU,
    PSX_STATE_AT_SPU_RAM,
    PSX_STATE_AT_CDROM,
    PSX_STATE_AT_DMA,
    PSX_STATE_AT_SIO,
    PSX_STATE_AT_MDEC,
    PSX_STATE_AT_ICACHE,
    PSX_STATE_AT_DIRTY,
    PSX_STATE_AT_GAME_STARTED,
    PSX_STATE_AT_SPU_CD,
    PSX_STATE_AT_CPU_TIMING,
    PSX_STATE_AT_CYCLE_SCALE,
    PSX_STATE_MAX_SECTIONS
};

/* Row flags. */
enum {
    /* A loaded section must be exactly size() bytes. */
    PSX_STATE_EXACT_SIZE = 1u << 0,
    /* Every state must hold it. */
    PSX_STATE_REQUIRED = 1u << 1,
    /* A state must hold it when this machine would write it (present()). */
    PSX_STATE_REQUIRED_WHEN_PRESENT = 1u << 2,
    /* States of format version 9 and later must hold it. */
    PSX_STATE_REQUIRED_SINCE_V9 = 1u << 3,
    /* It may appear only once. */
    PSX_STATE_ONCE = 1u << 4,
    /* It is checked and applied only with a CPU to load into. */
    PSX_STATE_NEEDS_CPU = 1u << 5,
};

/* What the loader's timing line counts a section's apply under. */
enum { PSX_STATE_TIME_OTHER, PSX_STATE_TIME_RAM, PSX_STATE_TIME_VRAM, PSX_STATE_TIME_SPU_RAM };

typedef struct PsxStateSection {
    uint32_t id;
    const char* name; /* for the loader's messages */
    uint32_t flags;
    uint32_t timing;
    /* Whether a state taken now holds the section. Null: always. */
    int (*present)(void);
    /* Bytes the section holds now. */
    uint32_t (*size)(void);
    /* The bytes in place when the unit keeps them whole (written without a
       copy); null when write fills them. */
    const uint8_t* (*bytes)(void);
    /* Fills size() bytes at out; 0 on failure. */
    int (*write)(uint8_t* out, const CPUState* cpu);
    /* Writes the whole section itself to the state writer it is handed
       (a section that streams); null for the forms above. */
    int (*emit)(void* writer);
    /* Checks a section read back before anything is applied: 1 when it may
       be applied; else 0, with the reason in why (left empty: the record is
       damaged or holds values out of range). Null: any content. */
    int (*check)(const uint8_t* data, uint32_t size, char* why, size_t why_size);
    /* Applies a checked section; 0 stops the load. */
    int (*read)(const uint8_t* data, uint32_t size, CPUState* cpu);
} PsxStateSection;

/* Puts row at position (below PSX_STATE_MAX_SECTIONS), replacing what was
   there; null empties it. 0 for a position out of range. */
int psx_state_set_section(uint32_t position, const PsxStateSection* row);
/* The row at position, or null. */
const PsxStateSection* psx_state_section_at(uint32_t position);
/* The row writing section id, or null. */
const PsxStateSection* psx_state_section_of(uint32_t id);
/* Empties every position. */
void psx_state_reset_sections(void);

/* For checks: a field above its limit, said in the loader's words into why. 1
   when within. */
int psx_state_field_within(const char* name, uint64_t value, uint64_t max, char* why, size_t why_size);

/* Little-endian words of a section. */
static inline void psx_state_put_u32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
static inline uint32_t psx_state_get_u32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_STATE_SECTIONS_H */
