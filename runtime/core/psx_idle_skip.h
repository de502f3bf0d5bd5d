/* Idle skip and the guest cycle scale. Idle skip watches the interrupt
   checks made with nothing pending, recognises a loop that only burns time
   (a spin on RAM or on device registers that reading leaves as they are, a
   register count-down, or a count-down kept in one memory word) and jumps
   the clock by whole iterations to just short of the next event the guest
   could observe. The guest cycle scale makes instructions charge 1/N of their
   cycles (the globals live with the clock) while devices keep real time; it
   may be gated by a mod and by RAM predicates evaluated at each VBlank.
   Plain C. */
#ifndef PSX_CORE_IDLE_SKIP_H
#define PSX_CORE_IDLE_SKIP_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- idle skip ---- */
extern int32_t g_idle_skip_enabled; /* 1 on, 0 off, -1 decided from PSX_IDLE_SKIP */
extern int32_t g_idle_skip_ext;     /* store-counter extension, same values */
extern int32_t g_idle_note_suppress;
/* 1 while the detector wants every interrupt check (a watch); otherwise
   translated code's quiet checks reach it once per PSX_IDLE_SAMPLE_MASK + 1
   (core/interrupts.h). */
extern uint32_t g_idle_skip_watch;
extern uint64_t g_idle_skip_count;
extern uint64_t g_idle_skip_cycles;
extern uint32_t g_idle_skip_last_pc;
extern uint32_t g_idle_skip_last_quantum;

typedef void (*psx_idle_host_write_fn)(uint32_t address, uint32_t value);

void psx_idle_note_check(CPUState* ctx, uint32_t pc);
int psx_idle_skip_is_enabled(void);
void psx_idle_skip_set_host_writer(psx_idle_host_write_fn writer);
void psx_idle_skip_set_store_tracker(int32_t* flag, uint32_t* last_addr, uint32_t* last_val);
int psx_idle_skip_set_store_counter_sites(const uint32_t* pcs, int count);
uint32_t psx_idle_cycles_to_next_observable_event(void);
/* A device service at cycle now: starts a watch when none ran for a while,
   because translated bodies pass a quiet check on only every 16384th, so
   a loop entered between two such checks would otherwise run unwatched.
   Call only while g_idle_skip_enabled is positive. */
void psx_idle_skip_service_sample(uint64_t now);
/* Forgets the tracked loop (state restores). */
void psx_idle_skip_forget(void);
/* Back to power-on: no sites, writers or store tracker, no tracked loop,
   the detector's counters at zero, and a guest cycle scale of 1 without
   gates. The switch (g_idle_skip_enabled, g_idle_skip_ext) stays. */
void psx_idle_skip_reset(void);

/* ---- guest cycle scale ---- */
typedef uint32_t (*psx_cycle_scale_ram_read_fn)(uint32_t address, uint32_t size);

typedef struct PsxCycleScaleSnapshot {
    uint32_t frac;
    uint32_t mod_gate_open;
    uint32_t ram_gates_open;
} PsxCycleScaleSnapshot;

void psx_guest_cycle_scale_set(uint32_t scale);
void psx_guest_cycle_scale_set_gated(int gated);
void psx_guest_cycle_scale_gate_open(int open);
int psx_mod_set_guest_cycle_scale_gate(int open);
uint32_t psx_mod_guest_cycle_scale(void);
uint32_t psx_guest_cycle_scale(void);
uint32_t psx_guest_cycle_scale_config(void);
void psx_guest_cycle_scale_set_ram_reader(psx_cycle_scale_ram_read_fn reader);
int psx_guest_cycle_scale_ram_gate_add(uint32_t address, uint32_t size, uint32_t mask, uint32_t value);
void psx_guest_cycle_scale_ram_gate_clear(void);
void psx_guest_cycle_scale_vblank(void);
void psx_guest_cycle_scale_snapshot(PsxCycleScaleSnapshot* rec);
void psx_guest_cycle_scale_restore(const PsxCycleScaleSnapshot* rec);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_IDLE_SKIP_H */
