/* Guest function overrides: host functions that replace guest functions by
   physical address, optionally only while guard words still match the
   guest code, optionally inside their owner's wrapper, optionally charging
   the cycles of the work they replace. Plain C. */
#ifndef PSX_CORE_FUNC_OVERRIDE_H
#define PSX_CORE_FUNC_OVERRIDE_H

#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FUNC_OVERRIDE_MAX 128u
#define FUNC_OVERRIDE_GUARD_MAX 4u

enum {
    FUNC_OVERRIDE_OK = 0,
    FUNC_OVERRIDE_FULL = 1,
    FUNC_OVERRIDE_INVALID = 2,
    FUNC_OVERRIDE_EXISTS = 3,
};

typedef int (*func_override_fn)(CPUState* ctx);
typedef int (*func_override_wrapper_fn)(CPUState* ctx, func_override_fn fn, void* wrapper_ctx);

typedef struct func_override_entry {
    char name[64];
    uint32_t phys;
    func_override_fn fn;
    func_override_wrapper_fn wrapper;
    void* wrapper_ctx;
    uint64_t calls;
    uint64_t guard_misses;
    uint32_t guard[FUNC_OVERRIDE_GUARD_MAX];
    uint32_t guard_count;
    uint32_t package_owned;
    int32_t cycle_cost;
} func_override_entry;

int func_override_add(const char* name, uint32_t address, func_override_fn fn, int32_t cost);
int func_override_add_guarded(const char* name, uint32_t address, func_override_fn fn, const uint32_t* guard,
                              uint32_t count, int32_t cost);
int func_override_add_package(const char* name, uint32_t address, func_override_fn fn, const uint32_t* guard,
                              uint32_t count, int32_t cost);
int func_override_add_package_scoped(const char* name, uint32_t address, func_override_fn fn,
                                     const uint32_t* guard, uint32_t count, int32_t cost,
                                     func_override_wrapper_fn wrapper, void* wrapper_ctx);
psx_dispatch_stage_fn func_override_install(void);
// Empties the whole table, package entries and others alike.
void func_override_reset(void);
int func_override_reset_package_armed(void);
int func_override_active(void);
void func_override_guest_call(CPUState* ctx, uint32_t target, uint32_t return_address);
void func_override_call_original(CPUState* ctx);
int func_override_count(void);
int func_override_get(int index, char* name, uint32_t length, uint32_t* phys, uint64_t* calls);
int func_override_get_ex(int index, char* name, uint32_t length, uint32_t* phys, uint64_t* calls,
                         uint64_t* guard_misses, uint32_t* guard_count, int32_t* cycle_cost);
/* The dispatch-loop hook (installed by func_override_install). */
int func_override_dispatch(CPUState* ctx, uint32_t phys);
/* Whether an override is registered at phys. */
int func_override_may_take(uint32_t phys);
/* Whether one is registered on the 4 KiB page (physical >> 12). */
int func_override_may_take_page(uint32_t page);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_FUNC_OVERRIDE_H */
