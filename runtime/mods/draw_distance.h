/* Draw-distance clamp sites of the title's configuration: at each listed
   instruction one register is limited to a maximum before it executes,
   while a mod has the clamp switched on. Emulation thread only. Plain C. */
#ifndef PSX_MODS_DRAW_DISTANCE_H
#define PSX_MODS_DRAW_DISTANCE_H

#include <stdint.h>

#include "interp/mod_interp_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DRAW_DISTANCE_MAX_SITES 256

typedef struct PsxDrawDistanceClampSite {
    uint32_t address;            /* physical once stored */
    uint32_t expected;           /* instruction word that must be there */
    PsxDrawDistanceClamp clamp;  /* register and signed maximum */
} PsxDrawDistanceClampSite;

/* Replaces the table (the first 256 kept, with a message past that);
   returns the number kept. */
int psx_draw_distance_set_clamp_sites(const PsxDrawDistanceClampSite* sites, int count);
int psx_draw_distance_clamp_site_count(void);
const PsxDrawDistanceClampSite* psx_draw_distance_clamp_find(uint32_t address, uint32_t word);
/* 1 when at least one site exists, whatever on was. */
int psx_mod_set_draw_distance_clamp(int on);
int psx_mod_draw_distance_clamp_enabled(void);

#ifdef __cplusplus
}
#endif

#endif
