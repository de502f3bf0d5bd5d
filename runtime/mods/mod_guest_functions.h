/* Mod guest-function replacements as the dispatch loop sees them: a table
   sorted by physical address of native functions that run instead of the
   guest function at that address, and the mod runtime's function-entry
   context that nested guest execution saves and restores. Plain C. */
#ifndef PSX_MOD_GUEST_FUNCTIONS_H
#define PSX_MOD_GUEST_FUNCTIONS_H

#include <stdint.h>

#include "core/mod_hooks.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*psx_mod_guest_fn)(CPUState* ctx, uint32_t address);

typedef struct PsxModGuestFunction {
    uint32_t address; /* guest address as registered */
    psx_mod_guest_fn fn;
    const void* plugin; /* owning plan plug-in record, may be null */
} PsxModGuestFunction;

/* The entry count of the active table, g_psx_mod_guest_functions, and the
   FunctionEntryContext record are the core's (core/mod_hooks.h). */

/* Replaces the active table (copied, sorted by physical address); a count
   of 0 empties it. 1 on success, 0 for a null table with a nonzero count
   or more entries than the table holds. */
#define PSX_MOD_GUEST_FUNCTIONS_MAX 256u
int mod_guest_functions_install(const PsxModGuestFunction* entries, uint32_t count);

/* Runs the replacement registered for pc and sets pc := ra: 1. Else 0. */
int psx_mod_dispatch_guest_function(CPUState* ctx, uint32_t pc);

/* Installs this unit's row in the core (core/mod_hooks.h). */
void mod_guest_functions_init(void);

/* The mod runtime's current function-entry context. */
void mod_runtime_function_entry_context_save(FunctionEntryContext* record);
void mod_runtime_function_entry_context_restore(const FunctionEntryContext* record);
/* 1 while a function-entry hook or a guest-function override runs. */
int psx_mod_function_entry_active(void);
/* 0 outside a mod host-output scope. */
int psx_mod_host_output_scope(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOD_GUEST_FUNCTIONS_H */
