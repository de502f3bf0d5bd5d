// Guest function overrides. The table is small (128) and searched
// linearly; the hook only runs when at least one entry exists. A bypass
// address lets an override run the guest function it replaces once.
#include "core/func_override.h"

#include <string.h>

#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/chain_armed.h"
#include "core/mod_hooks.h"

namespace {

// Keeps a table of guest addresses with the host functions to run in their place. The add
// functions check their arguments and share add_entry; func_override_install must follow, since
// adding does not set the dispatch hook. func_override_dispatch then looks up the address,
// compares the guard words with guest memory and runs the host function or its wrapper, returning
// 0 when the guest code is to run instead. Meanwhile active_phys holds the address, and
// func_override_call_original copies it to bypass_phys to reach the guest code behind it. In both
// fields 0 means none.
struct FuncOverrideState {
    func_override_entry entries[FUNC_OVERRIDE_MAX];
    uint32_t count;
    uint32_t active_phys;
    uint32_t bypass_phys;
};
FuncOverrideState s;

int add_entry(const char* name, uint32_t address, func_override_fn fn, const uint32_t* guard, uint32_t count,
              int32_t cost, uint32_t package, func_override_wrapper_fn wrapper, void* wrapper_ctx)
{
    if (s.count >= FUNC_OVERRIDE_MAX)
        return FUNC_OVERRIDE_FULL;
    // Dropping the top three bits makes the mirrors equal: 0x80010000 and 0xA0010000 both become
    // 0x00010000, so they count as duplicates of each other.
    const uint32_t phys = address & 0x1FFFFFFFu;
    // Address 0 is refused because active_phys and bypass_phys use it for none.
    if (phys == 0)
        return FUNC_OVERRIDE_INVALID;
    for (uint32_t i = 0; i < s.count; i++)
        if (s.entries[i].phys == phys)
            return FUNC_OVERRIDE_EXISTS;
    func_override_entry& e = s.entries[s.count++];
    // The slot may still hold an entry left above count by func_override_reset_package_armed, so
    // its old counters and guard words must be cleared.
    memset(&e, 0, sizeof e);
    if (name) {
        strncpy(e.name, name, sizeof e.name - 1);
        e.name[sizeof e.name - 1] = '\0';
    }
    e.phys = phys;
    e.fn = fn;
    e.wrapper = wrapper;
    e.wrapper_ctx = wrapper_ctx;
    // The copy relies on the callers having checked count against FUNC_OVERRIDE_GUARD_MAX.
    for (uint32_t j = 0; j < count; j++)
        e.guard[j] = guard[j];
    e.guard_count = count;
    e.package_owned = package;
    e.cycle_cost = cost;
    return FUNC_OVERRIDE_OK;
}

// Costs of -1 and 0 are both accepted, and func_override_dispatch charges cycles for neither.
bool common_ok(func_override_fn fn, int32_t cost) { return fn != nullptr && cost >= -1; }

uint32_t copy_name(const func_override_entry& e, char* buf, uint32_t length)
{
    if (!buf || length == 0)
        return 0;
    const size_t n = strnlen(e.name, sizeof e.name);
    // One byte is kept for the terminator: a 10-character name in an 8-byte buffer is cut to 7
    // characters, and 7 is returned.
    const size_t k = n < length - 1u ? n : length - 1u;
    memcpy(buf, e.name, k);
    buf[k] = '\0';
    return (uint32_t)k;
}

} // namespace

extern "C" {

int func_override_add(const char* name, uint32_t address, func_override_fn fn, int32_t cost)
{
    if (!common_ok(fn, cost))
        return FUNC_OVERRIDE_INVALID;
    return add_entry(name, address, fn, nullptr, 0, cost, 0, nullptr, nullptr);
}

int func_override_add_guarded(const char* name, uint32_t address, func_override_fn fn, const uint32_t* guard,
                              uint32_t count, int32_t cost)
{
    if (!common_ok(fn, cost) || !guard || count < 1 || count > FUNC_OVERRIDE_GUARD_MAX)
        return FUNC_OVERRIDE_INVALID;
    return add_entry(name, address, fn, guard, count, cost, 0, nullptr, nullptr);
}

int func_override_add_package(const char* name, uint32_t address, func_override_fn fn, const uint32_t* guard,
                              uint32_t count, int32_t cost)
{
    if (!common_ok(fn, cost) || count > FUNC_OVERRIDE_GUARD_MAX || (count > 0 && !guard))
        return FUNC_OVERRIDE_INVALID;
    return add_entry(name, address, fn, guard, count, cost, 1, nullptr, nullptr);
}

int func_override_add_package_scoped(const char* name, uint32_t address, func_override_fn fn,
                                     const uint32_t* guard, uint32_t count, int32_t cost,
                                     func_override_wrapper_fn wrapper, void* wrapper_ctx)
{
    if (!common_ok(fn, cost) || count > FUNC_OVERRIDE_GUARD_MAX || (count > 0 && !guard) || !wrapper ||
        !wrapper_ctx)
        return FUNC_OVERRIDE_INVALID;
    return add_entry(name, address, fn, guard, count, cost, 1, wrapper, wrapper_ctx);
}

psx_dispatch_stage_fn func_override_install(void)
{
    g_psx_func_override_hook = s.count ? func_override_dispatch : nullptr;
    psx_chain_arm();
    return g_psx_func_override_hook;
}

void func_override_reset(void)
{
    memset(&s, 0, sizeof s);
    g_psx_func_override_active = 0;
    func_override_install();
}

// Closes the gaps in place and keeps the order: with package entries at 0 and 2 and others at 1
// and 3, the others end up at 0 and 1 and the result is 2. Entries move, so a pointer into the
// table must not be used across this call.
int func_override_reset_package_armed(void)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < s.count; i++) {
        if (s.entries[i].package_owned)
            continue;
        if (kept != i)
            s.entries[kept] = s.entries[i];
        kept++;
    }
    const int removed = (int)(s.count - kept);
    s.count = kept;
    if (removed) {
        s.active_phys = 0;
        s.bypass_phys = 0;
        g_psx_func_override_active = 0;
        func_override_install();
    }
    return removed;
}

int func_override_active(void) { return s.active_phys != 0 ? 1 : 0; }

void func_override_guest_call(CPUState* ctx, uint32_t target, uint32_t return_address)
{
    const uint32_t saved_ra = ctx->gpr[31];
    ctx->gpr[31] = return_address;
    psx_dispatch_call(ctx, target, return_address);
    ctx->gpr[31] = saved_ra;
}

void func_override_call_original(CPUState* ctx)
{
    if (s.active_phys == 0)
        return;
    const uint32_t saved_bypass = s.bypass_phys;
    const uint32_t saved_ra = ctx->gpr[31];
    // Without the bypass, dispatching the active address would find the same entry and run the
    // override again. The saved value is put back afterwards, so a nested use does not disturb an
    // outer one.
    s.bypass_phys = s.active_phys;
    psx_dispatch_call(ctx, s.active_phys | 0x80000000u, saved_ra);
    s.bypass_phys = saved_bypass;
    ctx->gpr[31] = saved_ra;
}

int func_override_count(void) { return (int)s.count; }

int func_override_get(int index, char* name, uint32_t length, uint32_t* phys, uint64_t* calls)
{
    return func_override_get_ex(index, name, length, phys, calls, nullptr, nullptr, nullptr);
}

int func_override_get_ex(int index, char* name, uint32_t length, uint32_t* phys, uint64_t* calls,
                         uint64_t* guard_misses, uint32_t* guard_count, int32_t* cycle_cost)
{
    if (index < 0 || (uint32_t)index >= s.count)
        return 0;
    const func_override_entry& e = s.entries[index];
    copy_name(e, name, length);
    if (phys) *phys = e.phys;
    if (calls) *calls = e.calls;
    if (guard_misses) *guard_misses = e.guard_misses;
    if (guard_count) *guard_count = e.guard_count;
    if (cycle_cost) *cycle_cost = e.cycle_cost;
    return 1;
}

int func_override_may_take(uint32_t phys)
{
    for (uint32_t i = 0; i < s.count; i++)
        if (s.entries[i].phys == phys)
            return 1;
    return 0;
}

// The page is the physical address shifted right by 12, so 0x00010000 lies in page 0x10. Guards
// are not looked at, so a 1 does not promise that func_override_dispatch takes the call.
int func_override_may_take_page(uint32_t page)
{
    for (uint32_t i = 0; i < s.count; i++)
        if ((s.entries[i].phys >> 12) == page)
            return 1;
    return 0;
}

int func_override_dispatch(CPUState* ctx, uint32_t phys)
{
    func_override_entry* e = nullptr;
    for (uint32_t i = 0; i < s.count; i++) {
        if (s.entries[i].phys == phys) {
            e = &s.entries[i];
            break;
        }
    }
    if (!e)
        return 0;
    // The bypass is used up by the first matching call, so a guest function that calls itself
    // meets the override again on the inner call.
    if (phys == s.bypass_phys) {
        s.bypass_phys = 0;
        return 0;
    }
    // The guards are compared on each call because guest memory can change after the entry was
    // added. For phys 0x00010000, guard[2] is checked against the word at 0x80010008.
    for (uint32_t j = 0; j < e->guard_count; j++) {
        if (psx_peek_word_untraced((phys | 0x80000000u) + 4u * j) != e->guard[j]) {
            e->guard_misses++;
            return 0;
        }
    }
    // An override may call guest code that enters another override, so the outer address and flag
    // are saved here and restored after the call.
    const uint32_t prev_active = s.active_phys;
    const int32_t prev_flag = g_psx_func_override_active;
    // The entry may move if the override resets the package entries.
    const int32_t cost = e->cycle_cost;
    s.active_phys = phys;
    g_psx_func_override_active = 1;
    e->calls++;
    // A wrapper is called in place of fn and receives it as an argument, so whether fn runs is up
    // to the wrapper.
    const int handled = e->wrapper ? e->wrapper(ctx, e->fn, e->wrapper_ctx) : e->fn(ctx);
    s.active_phys = prev_active;
    g_psx_func_override_active = prev_flag;
    // A zero result hands the call back to the guest code: it still counts in calls, but the cost
    // is not charged.
    if (!handled)
        return 0;
    if (cost > 0) {
        psx_cyc_batch_flush();
        psx_advance_cycles((uint32_t)cost);
    }
    return 1;
}

} // extern "C"
