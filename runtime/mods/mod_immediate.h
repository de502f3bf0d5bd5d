/* Immediate-operand sites of the title's configuration: at each listed
   instruction the 16-bit immediate is replaced by one of up to 15 values,
   chosen per selector slot by mods during plug-in activation (0 keeps the
   game's own). Non-zero selections are refused in online sessions.
   Emulation thread only. Plain C. */
#ifndef PSX_MODS_IMMEDIATE_H
#define PSX_MODS_IMMEDIATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_MOD_IMMEDIATE_MAX_SITES 4096
#define PSX_MOD_IMMEDIATE_SLOTS 64
#define PSX_MOD_IMMEDIATE_MAX_VALUES 15

typedef struct PsxModImmediateSite {
    uint32_t address; /* physical once stored */
    uint32_t expected;
    uint32_t group;       /* selector slot 0..63 */
    uint32_t value_count; /* 1..15 */
    uint16_t values[PSX_MOD_IMMEDIATE_MAX_VALUES];
} PsxModImmediateSite;

int psx_mod_immediate_set_sites(const PsxModImmediateSite* sites, int count);
int psx_mod_immediate_site_count(void);
void psx_mod_immediate_reset(void);
int psx_mod_immediate_begin_session(int online);
void psx_mod_immediate_begin_activation(void);
void psx_mod_immediate_end_activation(void);
int psx_mod_immediate_session_valid(void);
int psx_mod_set_immediate_selector(uint32_t slot, uint32_t value);
int32_t psx_mod_immediate_selector(uint32_t slot);
uint32_t psx_mod_immediate_patch(uint32_t address, uint32_t word);

#ifdef __cplusplus
}
#endif

#endif
