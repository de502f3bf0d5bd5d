/* What save states call in areas above them: the front end's notices, the
   texture packs' residency record and the mod runtime's answers. Each owner
   installs its row; until then the neutral row answers as a program with no
   front end, no texture pack, no mods and no on-screen messages. The host clock sits here too so
   tests can drive the save deferral's time limit. Plain C. */
#ifndef PSX_STATE_NEIGHBOURS_H
#define PSX_STATE_NEIGHBOURS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxStateNeighbours {
    /* Front end: op 0 = save, 1 = load; slot counted from 0. */
    void (*savestate_notify)(int op, int slot, int ok);
    void (*savestate_refused)(int op, int slot, const char* text);
    void (*savestate_loaded)(void);
    /* Texture packs: 1 and a malloc'ed record the caller frees, 0 with none. */
    int (*hd_residency_save)(uint8_t** data, size_t* size);
    /* 1 when the record matched and the residency was restored. */
    int (*hd_residency_load)(const uint8_t* data, size_t size);
    /* Mod runtime. */
    int (*mod_function_entry_active)(void);
    int (*mod_netplay_savestates_supported)(void);
    int (*mod_netplay_has_state_digest)(void);
    uint32_t (*mod_netplay_state_digest)(void);
    /* Milliseconds of a monotonic host clock. */
    uint64_t (*host_ms)(void);
    /* In-game menus: an on-screen message; the label of the key bound to a
       host action (5 = rewind), empty when none. */
    void (*osd_push)(const char* text, int ms);
    void (*keymap_label)(int action, char* buffer, size_t size);
    /* Mod runtime: the title's netplay profile allows rollback. */
    int (*mod_netplay_rollback_supported)(void);
    /* Front end: a self-check snapshot was loaded. */
    void (*rb_snap_loaded)(void);
} PsxStateNeighbours;

/* Never null. */
extern const PsxStateNeighbours* g_psx_state_nb;
/* Installs a complete row; null puts the neutral row back. */
void psx_state_neighbours_set(const PsxStateNeighbours* row);
void psx_state_neighbours_reset(void);
/* The neutral row, for owners that fill only their own members. */
const PsxStateNeighbours* psx_state_neighbours_neutral(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_STATE_NEIGHBOURS_H */
