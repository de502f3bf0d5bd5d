/* Traps of translated code (BREAK, arithmetic overflow, unaligned access),
   the unknown-dispatch trap with its stub decoding, the bail ledger of the
   dispatch loop and the return-address tripwire. Each trap writes one line
   (or one block) to "psx_crash.txt" and halts. Plain C. */
#ifndef PSX_CORE_TRAPS_H
#define PSX_CORE_TRAPS_H

#include <stdint.h>

#include "core/cpu_exceptions.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces "psx_crash.txt" beside the executable with message and a line
   feed, then halts through the crash reporter. */
__attribute__((noreturn)) void trap_crash(const char* message);

void psx_break(CPUState* ctx, uint32_t code, uint32_t pc);
void psx_arith_overflow(CPUState* ctx);
void psx_unaligned_access(CPUState* ctx, uint32_t address, uint32_t pc);
/* Instruction fetch from a misaligned pc (a JR/JALR target): enters the
   address-error exception with EPC and BadVaddr = pc and returns the
   exception vector, or returns 0 (nothing changed) while no handler is
   installed. */
uint32_t psx_fetch_address_error(CPUState* ctx, uint32_t pc);
/* Returns with ctx->pc = where to continue (0 = as after an empty function)
   unless the target is fatal. */
void psx_unknown_dispatch(CPUState* ctx, uint32_t pc, uint32_t key);

void psx_bail_record(uint32_t site, uint32_t sp, uint32_t pc, uint32_t ra);
void psx_bail_ledger_top(uint32_t* site, uint32_t* pc, uint32_t* sp, uint32_t* ra, uint64_t* count,
                         uint32_t* unique);
void psx_ra_tripwire(CPUState* ctx, uint32_t previous_ra, uint32_t pc, uint32_t site);
uint32_t traps_parity_rw(CPUState* ctx, uint32_t address);

/* First bail latch. */
extern uint32_t g_bail_first_wild_pc;
extern uint32_t g_bail_first_site_ra;
extern uint32_t g_bail_first_frame;
extern uint32_t g_bail_first_in_exc;

/* Return-address tripwire latch. */
extern uint32_t g_ra_tw_latched;
extern uint32_t g_ra_tw_site;
extern uint32_t g_ra_tw_prev_ra;
extern uint32_t g_ra_tw_pc;
extern uint32_t g_ra_tw_frame;
extern uint32_t g_ra_tw_in_exc;
extern uint32_t g_ra_tw_sp;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_TRAPS_H */
