/* BIOS high-level emulation: the dispatch-loop hook that emulates the
   event calls of the B0 kernel table on the kernel's own event control
   blocks and lets the shell return at once (boot skip), and the ring of
   every kernel call the hook saw. Plain C. */
#ifndef PSX_CORE_BIOS_HLE_H
#define PSX_CORE_BIOS_HLE_H

#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_HLE_RING_SIZE 16384u

enum {
    PSX_HLE_KIND_RECORDED = 0,
    PSX_HLE_KIND_EMULATED = 1,
    PSX_HLE_KIND_SHELL_SKIPPED = 2,
};

typedef struct PsxHleRingEntry {
    uint64_t seq;
    uint64_t first_cycle;
    uint64_t last_cycle;
    uint32_t table;    /* 0xA0, 0xB0, 0xC0 or the shell anchor */
    uint32_t function; /* t1 */
    uint32_t args[4];  /* gpr[4..7] */
    uint32_t ra;
    uint32_t result;   /* gpr[2] */
    uint32_t repeat;
    uint32_t thread;
    uint32_t kind;
    uint32_t in_exception;
} PsxHleRingEntry;

psx_dispatch_stage_fn psx_bios_hle_configure(int call_hle, int boot_skip);
int bios_hle_dispatch(CPUState* ctx, uint32_t phys);
/* Whether bios_hle_dispatch does anything at phys (takes or records it). */
int psx_bios_hle_may_take(uint32_t phys);
/* Whether psx_bios_hle_may_take holds for any address of the 4 KiB page
   (physical >> 12). */
int psx_bios_hle_may_take_page(uint32_t page);
int psx_bios_hle_enabled(void);
int psx_bios_hle_boot_skip_enabled(void);
int psx_bios_hle_boot_turbo_active(void);
const char* psx_bios_hle_backend_name(void);
uint64_t psx_hle_ring_seq(void);
const PsxHleRingEntry* psx_hle_ring_entry(uint64_t seq);
void hle_record(uint32_t table, uint32_t function, CPUState* ctx, uint32_t result, uint32_t kind);
void hle_set_event_status(CPUState* ctx, uint32_t table_address, uint32_t status);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_BIOS_HLE_H */
