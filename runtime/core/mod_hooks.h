/* What the machine core asks of the mod runtime: guest-function
   replacements in the dispatch loop, the function-entry context that nested
   guest execution saves and restores, and whether a mod hook or host-output
   scope is running. The mod runtime installs its row; until then the neutral
   row answers as a program without mods. Plain C. */
#ifndef PSX_CORE_MOD_HOOKS_H
#define PSX_CORE_MOD_HOOKS_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Entries in the mod runtime's guest-function table; the dispatch loop asks
   only while nonzero. */
extern int32_t g_psx_mod_guest_functions;
/* Guest-function overrides mark their run here. */
extern int32_t g_psx_func_override_active;

/* The mod runtime's current function-entry context. */
typedef struct FunctionEntryContext {
    int32_t entry_depth;
    const void* current_plugin;
    CPUState* current_cpu;
    int32_t finish_requested;
} FunctionEntryContext;

typedef struct PsxModHooks {
    /* Runs the replacement registered for pc and sets pc := ra: 1. Else 0. */
    int (*dispatch_guest_function)(CPUState* ctx, uint32_t pc);
    void (*function_entry_context_save)(FunctionEntryContext* record);
    void (*function_entry_context_restore)(const FunctionEntryContext* record);
    /* 1 while a function-entry hook or a guest-function override runs. */
    int (*function_entry_active)(void);
    /* 0 outside a mod host-output scope. */
    int (*host_output_scope)(void);
} PsxModHooks;

/* Never null. */
extern const PsxModHooks* g_psx_mod_hooks;
/* Installs a complete row; null puts the neutral row back. */
void psx_mod_hooks_set(const PsxModHooks* hooks);
void psx_mod_hooks_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_MOD_HOOKS_H */
