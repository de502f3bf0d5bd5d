// The render pass's checkpoint of the machine and its exact restore, and
// the state hash that checks the restore. RAM and the DMA record live in
// buffers allocated once and reused; everything else fits one record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/dma.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/psx_idle_skip.h"
#include "core/render_pass_journal.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/gte/gte_precision.h"
#include "devices/gte/gte_projection.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "gpu/render_pass_state.h"
#include "interp/guest_spans.h"
#include "interp/interp_exec.h"
#include "overlay/overlay_loader.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace render_pass {
namespace {

// Copies the running machine into one static record plus two reusable buffers, so that a render
// pass can run guest code and then be undone. A full save fills everything, a reuse refreshes only
// the GPU and precision parts, and the restore writes it all back. The balance check and the abort
// detail take a second snapshot of the host counters and compare it with the saved one, so both
// must run before a restore makes the two equal. The state hash reads the live machine, not the
// record, so equal hashes before a pass and after its restore show that the covered state came
// back.
constexpr uint32_t kScratchpad = 1024;

// Host-side bookkeeping rather than guest state: how deep the recompiled code, DMA, interpreter
// and mod calls are nested at one moment. One type serves the save, the balance check and the
// abort text, so a new field needs a line in nesting_snapshot and in checkpoint_restore, and in
// the two comparisons if it must balance.
struct HostNesting {
    int32_t call_unit_depth, dma_exec_depth, dma_cur_ch, host_store_depth;
    uint32_t dma_cur_madr, dma_cur_bcr, dma_initiator_pc;
    int32_t dirty_interp_active, exec_phase, precise_mode;
    uint32_t safe_resume_pc;
    uint32_t ld_delay[4];
    int32_t native_depth;
    uint32_t native_inprogress;
    overlay_flush_fn flush_hook;
    FunctionEntryContext mod_entry;
    uint32_t host_call_depth;
    GteRenderPose pose;
    uint32_t span_lo, span_hi;
};

// Exists once, as s_cp, so checkpoints do not nest: a second save overwrites the first.
struct Checkpoint {
    CPUState cpu;
    uint8_t scratchpad[kScratchpad];
    uint32_t icache[1024];
    uint32_t i_stat, i_mask, since_vblank;
    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    uint64_t stores, mmio;
    uint32_t last_store_pc, current_func;
    int32_t dispatch_depth;
    uint32_t call_bail;
    // Lengths in force at the save. checkpoint_reuse refuses when either has changed since, and
    // the restore copies exactly this much.
    uint32_t dma_len, ram_len;
    HostNesting nest;
};

Checkpoint s_cp;
uint8_t* s_ram_copy;
// A capacity that only grows. A smaller RAM size keeps the larger buffer, which is why the used
// length is kept apart in s_cp.ram_len.
uint32_t s_ram_copy_cap;
uint8_t* s_dma_copy;
// The exact size of the DMA buffer, not a capacity, so a shorter record reallocates too.
uint32_t s_dma_len;

void nesting_snapshot(HostNesting* n) {
    // Clears the whole record first, so anything a getter leaves unwritten reads as zero instead
    // of stack contents.
    memset(n, 0, sizeof *n);
    n->call_unit_depth = g_call_unit_depth;
    n->dma_exec_depth = g_dma_exec_depth;
    n->dma_cur_ch = g_dma_cur_ch;
    n->host_store_depth = g_host_store_depth;
    n->dma_cur_madr = g_dma_cur_madr;
    n->dma_cur_bcr = g_dma_cur_bcr;
    n->dma_initiator_pc = g_dma_initiator_pc;
    n->dirty_interp_active = g_dirty_interp_active;
    n->exec_phase = g_exec_phase;
    n->precise_mode = g_precise_mode;
    n->safe_resume_pc = g_dirty_safe_resume_pc;
    interp_ld_delay_save(n->ld_delay);
    overlay_loader_native_nesting(&n->native_depth, &n->native_inprogress);
    n->flush_hook = g_overlay_flush_pending_cycles;
    g_psx_mod_hooks->function_entry_context_save(&n->mod_entry);
    n->host_call_depth = psx_snapshot_host_call_depth();
    gte_render_pose_get(&n->pose);
    interp_span_get(&n->span_lo, &n->span_hi);
}

// Running 64-bit hash: xor the input in, multiply, and let the product wrap. Each step depends on
// the one before, so the order of the calls is part of the result.
struct Hasher {
    uint64_t h = 0x14650FB0739D0383ull;
    void word(uint64_t v) { h = (h ^ v) * 0x100000001B3ull; }
    void byte(uint8_t v) { h = (h ^ v) * 0x100000001B3ull; }
    void bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            // Copying into a local keeps the read legal at any alignment. The word takes the
            // host's byte order, so hashes compare only between hosts of the same order.
            memcpy(&v, b + i, 8);
            word(v);
        }
        // The tail goes in byte by byte: 13 bytes make one word step and five byte steps.
        for (; i < n; ++i) byte(b[i]);
    }
    void fold(uint64_t v) { h = (h ^ v) * 0x100000001B3ull; }
};

// One device record through its size and write functions.
template <typename Size, typename Write>
void hash_record(Hasher& hs, Size size, Write write) {
    // The size is asked first because the writer gets a bare pointer and must stay within these n
    // bytes.
    const size_t n = size();
    // An empty record leaves the hash as it was.
    if (n == 0) return;
    std::vector<uint8_t> buf;
    try {
        buf.resize(n);
    } catch (...) {
        return;
    }
    write(buf.data());
    hs.bytes(buf.data(), n);
}

}  // namespace

// The steps that can report failure, two allocations and the GPU save, come before the first write
// to s_cp. A return of 0 therefore leaves the record as it was and names the step in the attempt's
// reason.
int checkpoint_save(CPUState* cpu) {
    const uint32_t ram_len = memory_get_ram_bytes();
    if (s_ram_copy_cap < ram_len) {
        // The result goes to a temporary because a failed realloc leaves the old block allocated;
        // assigning directly would lose it.
        void* grown = realloc(s_ram_copy, ram_len);
        if (!grown) {
            g_session.attempt.reason = "checkpoint_ram";
            return 0;
        }
        s_ram_copy = static_cast<uint8_t*>(grown);
        s_ram_copy_cap = ram_len;
    }
    const uint32_t dma_len = (uint32_t)dma_snapshot_bytes();
    if (!s_dma_copy || s_dma_len != dma_len) {
        // Asks for at least one byte, since realloc with size 0 may return null and would look
        // like a failed allocation.
        void* buf = realloc(s_dma_copy, dma_len ? dma_len : 1);
        if (!buf) {
            g_session.attempt.reason = "checkpoint_dma";
            return 0;
        }
        s_dma_copy = static_cast<uint8_t*>(buf);
        s_dma_len = dma_len;
    }
    if (!gpu_pass_checkpoint_save()) {
        g_session.attempt.reason = "checkpoint_gpu";
        return 0;
    }
    memcpy(&s_cp.cpu, cpu, sizeof(CPUState));
    s_cp.ram_len = ram_len;
    memcpy(s_ram_copy, memory_get_ram_ptr(), ram_len);
    memcpy(s_cp.scratchpad, memory_get_scratchpad_ptr(), kScratchpad);
    memcpy(s_cp.icache, g_psx_icache_tv, sizeof s_cp.icache);
    s_cp.i_stat = i_stat;
    s_cp.i_mask = i_mask;
    s_cp.since_vblank = interrupts_get_cycles_since_vblank();
    timers_get_snapshot(s_cp.counters, s_cp.modes, s_cp.targets, s_cp.toggles, s_cp.fracs);
    s_cp.dma_len = dma_len;
    dma_snapshot_write(s_dma_copy);
    s_cp.stores = g_guest_store_count;
    s_cp.mmio = g_mmio_access_count;
    s_cp.last_store_pc = g_debug_last_store_pc;
    s_cp.current_func = g_debug_current_func_addr;
    s_cp.dispatch_depth = g_psx_dispatch_depth;
    s_cp.call_bail = g_psx_call_bail;
    nesting_snapshot(&s_cp.nest);
    // Opens the precision module's own checkpoint, which checkpoint_restore closes with the
    // matching rollback.
    gte_precision_checkpoint_begin();
    // Counts full saves only; checkpoint_reuse leaves both statistics alone.
    ++g_session.stereo.checkpoint_saves;
    g_session.stereo.checkpoint_ram_bytes += ram_len;
    return 1;
}

// Compares buffer lengths, not contents. The caller must know that RAM, CPU, timers and host
// counters still equal the last full save, as they do straight after a restore. A 0 sets no
// reason, because the answer to it is a full save.
int checkpoint_reuse(void) {
    if (!s_ram_copy || !s_dma_copy || s_cp.ram_len != memory_get_ram_bytes() ||
        s_cp.dma_len != (uint32_t)dma_snapshot_bytes())
        return 0;
    if (!gpu_pass_checkpoint_save()) return 0;
    gte_precision_checkpoint_begin();
    return 1;
}

// Needs an earlier successful save, since the buffers are used without a check.
void checkpoint_restore(CPUState* cpu) {
    gpu_pass_checkpoint_restore();
    dma_snapshot_read(s_dma_copy, s_cp.dma_len);
    timers_set_snapshot(s_cp.counters, s_cp.modes, s_cp.targets, s_cp.toggles, s_cp.fracs);
    interrupts_set_cycles_since_vblank(s_cp.since_vblank);
    // Written after the device setters, so the saved interrupt values are the ones that stand.
    i_stat = s_cp.i_stat;
    i_mask = s_cp.i_mask;
    // Plain memory copies that bypass the guest store path, so restoring RAM does not count as
    // guest stores. The instruction cache has its own copy below.
    memcpy(memory_get_ram_ptr(), s_ram_copy, s_cp.ram_len);
    memcpy(memory_get_scratchpad_ptr(), s_cp.scratchpad, kScratchpad);
    memcpy(g_psx_icache_tv, s_cp.icache, sizeof s_cp.icache);
    memcpy(cpu, &s_cp.cpu, sizeof(CPUState));
    // Runs once i_stat, i_mask and the CPU record are all back, so it works from restored values
    // and its result is not overwritten by the CPU copy.
    psx_irq_refresh_cause_ip2();
    // Takes the stores and device accesses made by the pass out of the totals again.
    g_guest_store_count = s_cp.stores;
    g_mmio_access_count = s_cp.mmio;
    g_debug_last_store_pc = s_cp.last_store_pc;
    g_debug_current_func_addr = s_cp.current_func;
    g_psx_dispatch_depth = s_cp.dispatch_depth;
    g_psx_call_bail = s_cp.call_bail;
    const HostNesting& n = s_cp.nest;
    g_call_unit_depth = n.call_unit_depth;
    g_dma_exec_depth = n.dma_exec_depth;
    g_dma_cur_ch = n.dma_cur_ch;
    g_host_store_depth = n.host_store_depth;
    g_dma_cur_madr = n.dma_cur_madr;
    g_dma_cur_bcr = n.dma_cur_bcr;
    g_dma_initiator_pc = n.dma_initiator_pc;
    g_dirty_interp_active = n.dirty_interp_active;
    g_exec_phase = n.exec_phase;
    g_precise_mode = n.precise_mode;
    g_dirty_safe_resume_pc = n.safe_resume_pc;
    interp_ld_delay_restore(n.ld_delay);
    overlay_loader_set_native_nesting(n.native_depth, n.native_inprogress);
    g_overlay_flush_pending_cycles = n.flush_hook;
    g_psx_mod_hooks->function_entry_context_restore(&n.mod_entry);
    psx_snapshot_host_call_restore(n.host_call_depth);
    // Drops any pose or view offset that the pass set through the mod interface.
    gte_render_pose_set(&n.pose);
    interp_span_set(n.span_lo, n.span_hi);
    // These two take nothing from s_cp: the mod arenas and the precision module hold their own
    // undo state.
    render_pass_mod_arenas_rollback();
    gte_precision_checkpoint_rollback();
}

// Compares only what must return to its starting level. The current DMA channel and its registers,
// the resume address, the load delay and the pose are snapshotted for the restore but may differ
// here.
int checkpoint_nesting_balanced(void) {
    HostNesting now;
    nesting_snapshot(&now);
    const HostNesting& s = s_cp.nest;
    return now.call_unit_depth == s.call_unit_depth && now.dma_exec_depth == s.dma_exec_depth &&
           now.host_store_depth == s.host_store_depth && now.dirty_interp_active == s.dirty_interp_active &&
           now.exec_phase == s.exec_phase && now.precise_mode == s.precise_mode &&
           now.native_depth == s.native_depth && now.flush_hook == s.flush_hook && now.span_lo == s.span_lo &&
           now.span_hi == s.span_hi && now.mod_entry.entry_depth == s.mod_entry.entry_depth &&
           now.mod_entry.current_plugin == s.mod_entry.current_plugin &&
           now.mod_entry.current_cpu == s.mod_entry.current_cpu &&
           now.mod_entry.finish_requested == s.mod_entry.finish_requested &&
           now.host_call_depth == s.host_call_depth;
}

// Buffer out must hold at least one byte, as it is terminated before size is looked at.
void checkpoint_abort_detail(char* out, uint32_t size) {
    HostNesting now;
    nesting_snapshot(&now);
    const HostNesting& s = s_cp.nest;
    size_t len = 0;
    out[0] = 0;
    // Appends one item with its separator. It keeps len at size - 1 or below, so the text stays
    // terminated and later items are dropped once it is full.
    auto add = [&](const char* fmt, auto... v) {
        if (len + 1 >= size) return;
        int n = snprintf(out + len, size - len, "%s", len ? ", " : "");
        if (n > 0) len += (size_t)n;
        if (len + 1 >= size) { len = size - 1; return; }
        n = snprintf(out + len, size - len, fmt, v...);
        // snprintf returns the length it wanted, not what it wrote, hence the clamp. With size 16,
        // "call unit +1, " takes 14; "shard cycle hook" wants 16 more, so len becomes 15 and the
        // text ends in "s".
        if (n > 0) len = len + (size_t)n >= size ? size - 1 : len + (size_t)n;
    };
    // Differences are now minus saved: +1 is a unit entered and not left, -1 one left too often.
    if (now.call_unit_depth != s.call_unit_depth) add("call unit %+d", now.call_unit_depth - s.call_unit_depth);
    if (now.native_depth != s.native_depth) add("shard stack %+d", now.native_depth - s.native_depth);
    if (now.flush_hook != s.flush_hook) add("shard cycle hook");
    if (now.dma_exec_depth != s.dma_exec_depth) add("DMA depth %+d", now.dma_exec_depth - s.dma_exec_depth);
    if (now.host_store_depth != s.host_store_depth)
        add("host store depth %+d", now.host_store_depth - s.host_store_depth);
    if (now.dirty_interp_active != s.dirty_interp_active) add("interpreter flag");
    if (now.precise_mode != s.precise_mode) add("precise flag");
    if (now.exec_phase != s.exec_phase) add("exec phase %d->%d", now.exec_phase, s.exec_phase);
    // Slot 3 alone decides whether a load counts as pending. The balance check does not look at
    // it, so this item can appear when the counters balance.
    if (now.ld_delay[3] != s.ld_delay[3]) add("pending load");
    if (now.mod_entry.entry_depth != s.mod_entry.entry_depth)
        add("mod entries %+d", now.mod_entry.entry_depth - s.mod_entry.entry_depth);
    if (now.mod_entry.current_plugin != s.mod_entry.current_plugin) add("mod owner");
    if (now.mod_entry.current_cpu != s.mod_entry.current_cpu ||
        now.mod_entry.finish_requested != s.mod_entry.finish_requested)
        add("mod completion context");
    if (now.host_call_depth != s.host_call_depth)
        add("host adapter depth %u->%u", s.host_call_depth, now.host_call_depth);
    if (now.span_hi != s.span_hi) add("guest span");
}

}  // namespace render_pass

extern "C" uint64_t state_hash(const CPUState* cpu) {
    render_pass::Hasher hs;
    hs.bytes(cpu->gpr, sizeof cpu->gpr);
    // Eight bytes from hi also take in the four bytes that follow it in CPUState.
    hs.bytes(&cpu->hi, 8);
    // One run across three arrays, which must stay adjacent and in this order in CPUState.
    hs.bytes(cpu->cop0, sizeof cpu->cop0 + sizeof cpu->gte_data + sizeof cpu->gte_ctrl);
    hs.bytes(memory_get_ram_ptr(), memory_get_ram_bytes());
    hs.bytes(memory_get_scratchpad_ptr(), 1024);
    hs.fold(render_pass_mod_arenas_hash());
    hs.bytes(g_psx_icache_tv, sizeof g_psx_icache_tv);
    hs.bytes(&i_stat, 4);
    hs.bytes(&i_mask, 4);
    const uint32_t since = interrupts_get_cycles_since_vblank();
    hs.bytes(&since, 4);
    hs.word(psx_cycle_count);
    PsxCycleScaleSnapshot scale;
    psx_guest_cycle_scale_snapshot(&scale);
    hs.bytes(&scale, sizeof scale);
    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counters, modes, targets, toggles, fracs);
    // Each array is hashed by itself, so no padding between them can enter the result.
    hs.bytes(counters, sizeof counters);
    hs.bytes(targets, sizeof targets);
    hs.bytes(modes, sizeof modes);
    hs.bytes(toggles, sizeof toggles);
    hs.bytes(fracs, sizeof fracs);
    render_pass::hash_record(hs, dma_snapshot_bytes, dma_snapshot_write);
    hs.fold(gpu_pass_state_hash());
    // checkpoint_restore does not itself put back the CD-ROM, SPU, SIO or MDEC. Hashing their
    // records makes a change that a pass left in them visible.
    render_pass::hash_record(hs, cdrom_snapshot_bytes, [](uint8_t* b) { cdrom_snapshot_write(b); });
    render_pass::hash_record(hs, spu_snapshot_bytes, [](uint8_t* b) { spu_snapshot_write(b); });
    render_pass::hash_record(hs, sio_snapshot_bytes, sio_snapshot_write);
    render_pass::hash_record(hs, mdec_snapshot_bytes, mdec_snapshot_write);
    return hs.h;
}
