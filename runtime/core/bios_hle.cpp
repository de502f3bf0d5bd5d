// BIOS high-level emulation hook. The B0 event calls work directly on the
// kernel's event control blocks in guest RAM, so the kernel's own code and
// this emulation can take turns on the same table. The shell anchor is
// answered once per configuration so the BIOS goes straight to the disc.
#include "core/bios_hle.h"
#include "core/boot_phase.h"
#include "core/chain_armed.h"

#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/interrupts.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"

namespace {

constexpr uint32_t kEvcbTablePtr = 0xA0000120u;
constexpr uint32_t kEvcbTableSize = 0xA0000124u;
constexpr uint32_t kCurrentThreadPtr = 0xA0000108u;
// Blocks are 28 bytes apart; the fields used here end at byte 20, and the rest of each block is
// never touched.
constexpr uint32_t kEvcbBytes = 28;
// Bounds the table walks when the size word holds garbage, and keeps each index within the low 16
// bits of a handle.
constexpr uint32_t kMaxBlocks = 4096;
constexpr uint32_t kRecentWindow = 8;

constexpr uint32_t kStatusFree = 0;
constexpr uint32_t kStatusDisabled = 0x1000;
constexpr uint32_t kStatusEnabled = 0x2000;
constexpr uint32_t kStatusReady = 0x4000;
constexpr uint32_t kModeCall = 0x1000;
constexpr uint32_t kModeReady = 0x2000;

enum : uint32_t { kClass = 0, kStatus = 4, kSpec = 8, kMode = 12, kHandler = 16 };

uint32_t s_call_hle_on;
uint32_t s_boot_skip_on;
uint32_t s_shell_skipped;
PsxHleRingEntry s_ring[PSX_HLE_RING_SIZE];
// Number of entries ever opened, so also the sequence number of the next one; configuring again
// does not reset it.
uint64_t s_ring_seq;

// Drops the segment bits and accepts the first 8 MiB: 0x80010000 becomes 0x00010000 and passes,
// while 0x1F800000 fails.
bool in_ram(uint32_t address) { return ((address & 0x1FFFFFFFu) & 0x1F800000u) == 0; }

uint32_t current_thread()
{
    uint32_t w = psx_peek_word_untraced(kCurrentThreadPtr);
    // The word is followed once more only if it is an aligned RAM address; otherwise the raw word
    // itself serves as the thread id.
    if (in_ram(w) && (w & 3u) == 0)
        w = psx_peek_word_untraced(w);
    return w;
}

struct EventTable {
    uint32_t base;
    uint32_t count;
};

// A table outside 1..4096 blocks is not trusted for any call.
bool event_table(CPUState* ctx, EventTable* t)
{
    t->base = ctx->read_word(kEvcbTablePtr);
    const uint32_t size = ctx->read_word(kEvcbTableSize);
    // Rounds down, so 448 bytes give 16 blocks and anything under 28 gives 0, which the range test
    // refuses.
    t->count = size / kEvcbBytes;
    return t->count >= 1 && t->count <= kMaxBlocks;
}

// No bounds check here: callers keep index below t.count.
uint32_t block(const EventTable& t, uint32_t index) { return t.base + index * kEvcbBytes; }

// Only the low 16 bits of a0 select the block, so 0xF1000003 means block 3. An index past the
// table returns false, which leaves the call to the kernel.
bool handle_index(CPUState* ctx, const EventTable& t, uint32_t* index)
{
    *index = ctx->gpr[4] & 0xFFFFu;
    return *index < t.count;
}

void deliver_event(CPUState* ctx, const EventTable& t)
{
    for (uint32_t i = 0; i < t.count; i++) {
        const uint32_t b = block(t, i);
        // The status must be exactly enabled, so an event already marked ready is not delivered
        // again until function 0x0B has put it back to enabled.
        if (ctx->read_word(b + kStatus) != kStatusEnabled || ctx->read_word(b + kClass) != ctx->gpr[4] ||
            ctx->read_word(b + kSpec) != ctx->gpr[5])
            continue;
        const uint32_t mode = ctx->read_word(b + kMode);
        if (mode == kModeReady) {
            g_debug_last_store_pc = 0xB0u;
            ctx->write_word(b + kStatus, kStatusReady);
        } else if (mode == kModeCall) {
            const uint32_t handler = ctx->read_word(b + kHandler);
            if (handler == 0)
                continue;
            // Nonzero whenever this runs, because configure keeps the call tier off for an image
            // without this address. The handler returns to it, so ra and the execution phase are
            // saved around the nested dispatch.
            const uint32_t ret = psx_bios_image.deliver_event_ret;
            const uint32_t saved_ra = ctx->gpr[31];
            const int32_t saved_phase = g_exec_phase;
            ctx->gpr[31] = ret;
            g_exec_phase = PSX_EXEC_PHASE_COMPILED;
            psx_dispatch_call(ctx, handler, ret);
            g_exec_phase = saved_phase;
            ctx->gpr[31] = saved_ra;
        }
    }
    ctx->gpr[2] = 0;
    // The charge follows the table size, not the number of matches: 16 blocks cost 228 cycles.
    psx_cyc_charge(36u + 12u * t.count);
}

void open_event(CPUState* ctx, const EventTable& t)
{
    for (uint32_t i = 0; i < t.count; i++) {
        const uint32_t b = block(t, i);
        if (ctx->read_word(b + kStatus) != kStatusFree)
            continue;
        g_debug_last_store_pc = 0xB0u;
        ctx->write_word(b + kClass, ctx->gpr[4]);
        ctx->write_word(b + kSpec, ctx->gpr[5]);
        ctx->write_word(b + kMode, ctx->gpr[6]);
        ctx->write_word(b + kHandler, ctx->gpr[7]);
        // Written last, so the block counts as free until its other fields are in place. It starts
        // disabled and gets no delivery before function 0x0C enables it.
        ctx->write_word(b + kStatus, kStatusDisabled);
        // Block 3 yields 0xF1000003, whose low half handle_index later turns back into 3.
        ctx->gpr[2] = 0xF1000000u | i;
        psx_cyc_charge(46u + 6u * i);
        return;
    }
    // No free block: the caller gets all ones and the table is unchanged.
    ctx->gpr[2] = 0xFFFFFFFFu;
    psx_cyc_charge(40u + 6u * t.count);
}

// Emulates one B0 event call; false = not one of ours (the kernel runs it).
bool emulate_b0(CPUState* ctx, uint32_t fn, const EventTable& t)
{
    uint32_t index = 0;
    switch (fn) {
    case 0x07:
        deliver_event(ctx, t);
        return true;
    case 0x08:
        open_event(ctx, t);
        return true;
    case 0x09:
        if (!handle_index(ctx, t, &index))
            return false;
        g_debug_last_store_pc = 0xB0u;
        // Clearing the status alone frees the block; the old class, spec, mode and handler stay
        // until open_event overwrites them.
        ctx->write_word(block(t, index) + kStatus, kStatusFree);
        ctx->gpr[2] = 1;
        psx_cyc_charge(36);
        return true;
    case 0x0B: {
        if (!handle_index(ctx, t, &index))
            return false;
        const uint32_t b = block(t, index);
        // Testing consumes the ready state, so one delivery is reported once. A free, disabled or
        // merely enabled block answers 0.
        if (ctx->read_word(b + kStatus) == kStatusReady) {
            g_debug_last_store_pc = 0xB0u;
            ctx->write_word(b + kStatus, kStatusEnabled);
            ctx->gpr[2] = 1;
        } else {
            ctx->gpr[2] = 0;
        }
        psx_cyc_charge(40);
        return true;
    }
    case 0x0C:
    case 0x0D:
        if (!handle_index(ctx, t, &index))
            return false;
        // The index was checked just above, which matters because the helper does no range check.
        // It also sets v0 and charges the cycles.
        hle_set_event_status(ctx, t.base, fn == 0x0C ? kStatusEnabled : kStatusDisabled);
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {


psx_dispatch_stage_fn psx_bios_hle_configure(int call_hle, int boot_skip)
{
    s_call_hle_on = (call_hle && psx_bios_image.deliver_event_ret != 0) ? 1u : 0u;
    s_boot_skip_on = (boot_skip && psx_bios_image.shell_entry_phys != 0) ? 1u : 0u;
    // Lets the shell be skipped once more after each configuration.
    s_shell_skipped = 0;
    g_psx_bios_hle_hook = (s_call_hle_on || s_boot_skip_on) ? bios_hle_dispatch : nullptr;
    // Must accompany the hook change: direct calls test only the armed word and would otherwise
    // keep relying on the old hook.
    psx_chain_arm();
    return g_psx_bios_hle_hook;
}

// Must accept every address at which bios_hle_dispatch acts, so a new case there needs one here.
// It ignores whether the switches are on.
int psx_bios_hle_may_take(uint32_t phys)
{
    const uint32_t anchor = psx_bios_image.shell_entry_phys;
    return phys == 0xA0u || phys == 0xB0u || phys == 0xC0u || (anchor != 0 && phys == anchor);
}

int psx_bios_hle_may_take_page(uint32_t page)
{
    const uint32_t anchor = psx_bios_image.shell_entry_phys;
    // The A0, B0 and C0 vectors all lie in page 0.
    return page == 0 || (anchor != 0 && (anchor >> 12) == page);
}

int psx_bios_hle_enabled(void) { return s_call_hle_on ? 1 : 0; }
int psx_bios_hle_boot_skip_enabled(void) { return s_boot_skip_on ? 1 : 0; }
int psx_bios_hle_boot_turbo_active(void) { return (s_boot_skip_on && !psx_game_started()) ? 1 : 0; }

const char* psx_bios_hle_backend_name(void)
{
    return s_call_hle_on ? "HLE (LLE fallback)" : "LLE (deduzoiled BIOS)";
}

uint64_t psx_hle_ring_seq(void) { return s_ring_seq; }

const PsxHleRingEntry* psx_hle_ring_entry(uint64_t seq)
{
    // Only the newest 16384 entries remain: at sequence 20000, entry 3616 is still held and 3615
    // gives null.
    if (seq >= s_ring_seq || s_ring_seq - seq > PSX_HLE_RING_SIZE)
        return nullptr;
    return &s_ring[seq & (PSX_HLE_RING_SIZE - 1u)];
}

void hle_record(uint32_t table, uint32_t function, CPUState* ctx, uint32_t result, uint32_t kind)
{
    const uint64_t now = psx_get_cycle_count();
    const uint32_t thread = current_thread();
    const uint32_t in_exc = psx_get_in_exception() ? 1u : 0u;
    // Looking back over up to eight entries lets a polling loop of several calls fold into repeats
    // instead of flooding the ring.
    const uint64_t window = s_ring_seq < kRecentWindow ? s_ring_seq : kRecentWindow;
    for (uint64_t k = 1; k <= window; k++) {
        PsxHleRingEntry& e = s_ring[(s_ring_seq - k) & (PSX_HLE_RING_SIZE - 1u)];
        if (e.table == table && e.function == function && e.kind == kind && e.args[0] == ctx->gpr[4] &&
            e.args[1] == ctx->gpr[5] && e.args[2] == ctx->gpr[6] && e.args[3] == ctx->gpr[7] &&
            e.ra == ctx->gpr[31] && e.result == result && e.thread == thread && e.in_exception == in_exc) {
            // Counts calls after the first, so five identical calls leave 4. The sequence number
            // does not advance.
            e.repeat++;
            e.last_cycle = now;
            return;
        }
    }
    PsxHleRingEntry& e = s_ring[s_ring_seq & (PSX_HLE_RING_SIZE - 1u)];
    e.seq = s_ring_seq;
    e.first_cycle = e.last_cycle = now;
    e.table = table;
    e.function = function;
    for (int i = 0; i < 4; i++)
        e.args[i] = ctx->gpr[4 + i];
    e.ra = ctx->gpr[31];
    e.result = result;
    e.repeat = 0;
    e.thread = thread;
    e.kind = kind;
    e.in_exception = in_exc;
    s_ring_seq++;
}

void hle_set_event_status(CPUState* ctx, uint32_t table_address, uint32_t status)
{
    const uint32_t b = table_address + (ctx->gpr[4] & 0xFFFFu) * kEvcbBytes;
    // A free block stays free, though the call still returns 1.
    if (ctx->read_word(b + kStatus) != 0) {
        g_debug_last_store_pc = 0xB0u;
        ctx->write_word(b + kStatus, status);
    }
    ctx->gpr[2] = 1;
    psx_cyc_charge(40);
}

int bios_hle_dispatch(CPUState* ctx, uint32_t phys)
{
    const uint32_t fn = ctx->gpr[9];
    if (phys == 0xA0u || phys == 0xC0u) {
        // The result is logged as 0 because the kernel has yet to run the call.
        hle_record(phys, fn, ctx, 0, PSX_HLE_KIND_RECORDED);
        return 0;
    }
    const uint32_t anchor = psx_bios_image.shell_entry_phys;
    if (anchor != 0 && phys == anchor) {
        if (s_boot_skip_on && !s_shell_skipped && !psx_game_started()) {
            s_shell_skipped = 1;
            ctx->gpr[2] = 0;
            hle_record(anchor, fn, ctx, 0, PSX_HLE_KIND_SHELL_SKIPPED);
            // Returning 1 means the call is answered here; 0 lets the guest code run.
            return 1;
        }
        return 0;
    }
    if (phys != 0xB0u)
        return 0;
    EventTable t;
    // The order matters: with the tier off guest memory is not read, and emulate_b0 sees only a
    // table that passed its check.
    if (!s_call_hle_on || !event_table(ctx, &t) || !emulate_b0(ctx, fn, t)) {
        hle_record(0xB0u, fn, ctx, 0, PSX_HLE_KIND_RECORDED);
        return 0;
    }
    hle_record(0xB0u, fn, ctx, ctx->gpr[2], PSX_HLE_KIND_EMULATED);
    return 1;
}

} // extern "C"
