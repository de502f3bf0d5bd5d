// The runtime side of the overlay module contract: the callback table every
// overlay and BIOS module receives, the five callbacks the loader itself
// implements (probed dispatch call, the two interrupt-check wrappers with
// their interrupt policy, the cycle charge, the bad-entry report), and the
// variables module calls share with the native dispatch.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_overlay_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the table (the same values every time) and returns it.
const overlay_callback_table* overlay_loader_callbacks(void);

// Slots 0 to 3 and 16.
void overlay_dispatch_call_probed(CPUState* cpu, uint32_t target, uint32_t return_address);
void overlay_ci_wrapper(CPUState* cpu);
void overlay_ci_at_wrapper(CPUState* cpu, uint32_t target);
void overlay_cpu_charge(uint32_t cycles);
void psx_native_bad_entry(CPUState* cpu, uint32_t function_address, uint32_t pc);

// Set to 1 by a bad-entry report; the native call reads and clears it.
extern int32_t g_native_bad_entry;
// Depth of native calls while unit deferral is on (dirty_ram_calls.h).
extern int32_t g_call_unit_depth;

void overlay_loader_bad_entry_stats(uint32_t* function_address, uint32_t* pc, uint64_t* count);

// Interrupt policy of the wrappers.
void overlay_loader_set_irq_suppress(int32_t on, uint32_t rate_limit);
void overlay_loader_get_irq_suppress(int32_t* on, uint32_t* rate_limit, uint64_t* suppressed);
void overlay_loader_get_ci_skip_diag(uint64_t* unit, uint64_t* suppressed, uint64_t* none_pending,
                                     uint64_t* status_register, uint64_t* no_delivery, uint64_t* entered);
int32_t overlay_loader_call_unit_depth(void);
// PSX_OVERLAY_UNIT_DEFER (default on), read on first use.
int32_t overlay_unit_defer_enabled(void);
// PSX_OVERLAY_IRQ_POST_PUMP: an interrupt pump after every native call.
int32_t overlay_irq_post_pump_enabled(void);
// The cycle budget's gate for the pump: 1 admits (and notes the cycle), 0
// counts a suppressed check.
int32_t overlay_irq_budget_admit(void);

// What a shadow run saves of the policy and puts back afterwards.
typedef struct overlay_irq_policy_saved {
    int32_t suppress;
    uint32_t calls;
    uint64_t suppressed_checks;
} overlay_irq_policy_saved;
void overlay_irq_policy_save(overlay_irq_policy_saved* out);
void overlay_irq_policy_restore(const overlay_irq_policy_saved* saved);
// Sets the suppress flag alone (counters kept).
void overlay_irq_policy_set_suppress_flag(int32_t on);

// Reads the PSX_OVERLAY_IRQ_* settings (loader initialisation); each
// accepted one leaves its loader message.
void overlay_irq_policy_init_from_env(void);
// Everything off again.
void overlay_irq_policy_reset(void);

#ifdef __cplusplus
}
#endif
