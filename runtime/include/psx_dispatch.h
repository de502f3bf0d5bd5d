/* Dispatch: the rows of the BIOS and game dispatch tables, the BIOS backend
   and image records, the backend registry that forwards psx_dispatch /
   psx_dispatch_call to the active backend, the dispatch loop every backend's
   entries run on, and the loop's globals. Plain C records: generated code,
   BIOS modules and overlay modules compile against this header. */
#ifndef PSX_DISPATCH_H
#define PSX_DISPATCH_H

#include <stdint.h>

#include "psx_attn.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A translated function (or stub): takes the CPU state, leaves the next
   guest PC in ctx->pc. */
typedef void (*psx_game_fn)(CPUState* ctx);

/* ---- BIOS tables ---- */
typedef struct psx_bios_dispatch_row {
    uint32_t key; /* kernel rows: RAM form; shell rows: ROM form; others ROM physical */
    psx_game_fn fn;
} psx_bios_dispatch_row;

typedef struct psx_bios_kernel_body {
    uint32_t pc;      /* a dispatch key in the kernel window */
    uint32_t body_lo; /* first address of the function holding it */
    uint32_t body_hi; /* end of that function (exclusive) */
} psx_bios_kernel_body;

typedef struct psx_bios_patch_range {
    uint32_t lo, hi; /* [lo, hi) */
} psx_bios_patch_range;

/* The ROM image a backend was translated from. */
typedef struct PsxBiosImage {
    uint32_t kbless_ram_lo;     /* kernel window in RAM [lo, hi) */
    uint32_t kbless_ram_hi;
    uint32_t kbless_rom_off;    /* ROM offset of the kernel's source copy */
    uint32_t shell_entry_phys;  /* physical RAM address of the shell */
    uint32_t deliver_event_ret; /* 0 = none */
    uint32_t size;
    uint32_t crc32;
    uint32_t image_wordsum;
    const char* sha256;         /* 64 lower-case hex digits */
    const char* image_id;
    uint32_t bundled;           /* 1 = compiled into the program */
} PsxBiosImage;

typedef struct PsxBiosBackend {
    const PsxBiosImage* image;
    void (*dispatch)(CPUState* ctx, uint32_t pc);
    void (*dispatch_call)(CPUState* ctx, uint32_t pc, uint32_t stop);
    const psx_bios_kernel_body* kernel_bodies;
    uint32_t kernel_body_count;
    const psx_bios_patch_range* kernel_patch_ranges;
    uint32_t kernel_patch_range_count;
} PsxBiosBackend;

/* What the dispatch loop needs of one translated BIOS: its sorted table and
   the windows its keys are written in. Each backend's dispatch file passes
   its own record to psx_dispatch_run from its dispatch entries. */
typedef struct psx_bios_dispatch_table {
    const psx_bios_dispatch_row* rows; /* sorted by unsigned key, unique */
    uint32_t row_count;
    uint32_t kernel_ram_lo;  /* kernel window in RAM [lo, hi) */
    uint32_t kernel_ram_hi;
    uint32_t kernel_rom_lo;  /* physical ROM address of the kernel's source copy */
    uint32_t shell_ram_lo;   /* shell window in RAM [lo, hi) */
    uint32_t shell_ram_hi;
    uint32_t shell_rom_lo;   /* physical ROM address of the shell's source copy */
} psx_bios_dispatch_table;

/* The loop: runs guest code from pc; stop = 0 for the plain loop, else the
   return address at which a host-to-guest call ends. */
void psx_dispatch_run(const psx_bios_dispatch_table* table, CPUState* ctx, uint32_t pc, uint32_t stop);

/* ---- registry ---- */
#define PSX_BIOS_REGISTRY_MAX 8u
/* The backends compiled into the program: whoever links the generated BIOS
   registers it with psx_bios_register_builtin (the program lists one). */
extern const PsxBiosBackend* psx_bios_builtin_registry[];
extern const uint32_t psx_bios_builtin_registry_count;
extern const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_MAX];
extern uint32_t psx_bios_registry_count;
extern const PsxBiosBackend* psx_bios_active;
extern PsxBiosImage psx_bios_image;
extern const psx_bios_kernel_body* psx_bios_kernel_bodies;
extern uint32_t psx_bios_kernel_body_count;
extern const psx_bios_patch_range* psx_bios_kernel_patch_ranges;
extern uint32_t psx_bios_kernel_patch_range_count;

int psx_bios_register(const PsxBiosBackend* backend);
/* Lists backend as the compiled-in one and makes it the first registered
   backend. 1 on success, 0 for a backend without an image or a full
   registry. */
int psx_bios_register_builtin(const PsxBiosBackend* backend);
uint32_t psx_bios_registry_seeded_count(void);
const PsxBiosBackend* psx_bios_find(const char* id);
const PsxBiosBackend* psx_bios_bundled(void);
int psx_bios_has_selectable(void);
int psx_bios_activate(const PsxBiosBackend* backend);

/* Forward to the active backend; nothing runs while none is active. */
void psx_dispatch(CPUState* ctx, uint32_t pc);
void psx_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop);

/* ---- game tables (generated with the game) ---- */
typedef struct psx_game_dispatch_row {
    uint32_t pc;          /* exact KUSEG address of the entry or return point */
    uint32_t resume;      /* 0 = function entry, else = pc */
    uint32_t first_range; /* first code range that must still match */
    uint32_t range_count; /* 0 = never native */
    psx_game_fn fn;
} psx_game_dispatch_row;

typedef struct psx_game_code_range {
    uint32_t start;  /* guest address */
    uint32_t length; /* bytes; 0 ends a list early */
} psx_game_code_range;

typedef struct psx_game_table {
    const psx_game_dispatch_row* rows;
    uint32_t row_count;
    const uint16_t* index; /* one per text word from index_base: row + 1, 0 = none */
    uint32_t index_count;
    uint32_t index_base;
    const psx_game_code_range* ranges;
    uint32_t range_count;
    uint32_t text_lo, text_hi; /* physical text window [lo, hi) */
} psx_game_table;

/* The generated game dispatch file registers its table at start-up. */
void psx_game_table_register(const psx_game_table* table);

/* ---- loop globals ---- */
typedef int (*psx_dispatch_stage_fn)(CPUState* ctx, uint32_t phys);
extern int32_t g_psx_dispatch_depth;
extern uint64_t g_dispatch_static_hits;
extern uint32_t g_debug_current_func_addr;
extern uint64_t g_psx_bail_first;
extern uint64_t g_psx_bail_resolved;
extern uint64_t g_psx_bail_flattened;
extern uint64_t g_psx_bail_anomaly;
extern psx_dispatch_stage_fn g_psx_bios_hle_hook;
extern psx_dispatch_stage_fn g_psx_func_override_hook;
extern uint32_t g_psx_cps_mode;
extern uint32_t g_psx_last_fn_entry;

#ifdef __cplusplus
}
#endif

#endif /* PSX_DISPATCH_H */
