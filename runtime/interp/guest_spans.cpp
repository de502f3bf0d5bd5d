// Guest spans: the active span (physical [lo, hi), hi = 0: none), the span
// runner that walks it through the fallback dispatcher, and its failure
// record.
#include "interp/guest_spans.h"

#include "core/chain_armed.h"

#include <string.h>

#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/interp_deps.h"
#include "psx_mips_decoder.h"

// Physical bounds, half-open. A nonzero hi is what marks a span as active, so interp_run_span
// refuses to start while it is set.
uint32_t g_guest_span_lo = 0;
uint32_t g_guest_span_hi = 0;
static uint32_t s_span_failure[8];

void interp_span_get(uint32_t* lo_out, uint32_t* hi_out) {
    if (lo_out) *lo_out = g_guest_span_lo;
    if (hi_out) *hi_out = g_guest_span_hi;
}

void interp_span_set(uint32_t lo, uint32_t hi) {
    g_guest_span_lo = lo;
    g_guest_span_hi = hi;
    // Each change of the bounds in this file is followed by this call; keep the two together.
    psx_chain_arm();
}

void interp_span_last_failure(uint32_t out[8]) {
    if (out) memcpy(out, s_span_failure, sizeof s_span_failure);
}

namespace {

// Drops the segment bits: 0x80010000 and 0xA0010000 both give 0x00010000.
inline uint32_t phys(uint32_t a) { return a & 0x1FFFFFFFu; }

bool is_call(uint32_t word) {
    return mips_op(word) == MIPS_OP_JAL || (mips_op(word) == MIPS_OP_SPECIAL && mips_funct(word) == MIPS_FN_JALR);
}

// Shared end of success and failure once a span is set. Clearing hi lets the next run start; r0 is
// zeroed last, after the flush that is handed the registers.
void finish(CPUState* cpu) {
    g_guest_span_lo = g_guest_span_hi = 0;
    psx_chain_arm();
    interp_ld_delay_flush(cpu->gpr);
    cpu->gpr[0] = 0;
}

int32_t fail(CPUState* cpu, uint32_t reason, uint32_t pc, uint32_t start, uint32_t end, uint32_t followed,
             uint32_t detail, uint64_t insns) {
    finish(cpu);
    const uint32_t rec[8] = {reason, pc, start, end, followed, detail, (uint32_t)insns, (uint32_t)(insns >> 32)};
    memcpy(s_span_failure, rec, sizeof rec);
    return 0;
}

} // namespace

int32_t interp_run_span(CPUState* cpu, uint32_t start, uint32_t end, uint32_t max) {
    // A span may be empty (start = end): it succeeds at once.
    if (!cpu || (start & 3u) || (end & 3u) || g_guest_span_hi != 0 || phys(start) > phys(end) ||
        (start ^ end) > 0x1FFFFFFFu) {
        // Written without fail(), whose finish() would clear a span that is already active. Bounds
        // in different segments also land here, as 0x80010000 with 0xA0010100.
        const uint32_t rec[8] = {SPAN_FAIL_ARGUMENTS, start, start, end, 0, 0, 0, 0};
        memcpy(s_span_failure, rec, sizeof rec);
        return 0;
    }
    g_guest_span_lo = phys(start);
    g_guest_span_hi = phys(end);
    psx_chain_arm();
    const uint64_t base = g_interp_insns_run;
    cpu->pc = start;
    if (start == end) {
        finish(cpu);
        return 1;
    }

    const auto inside = [](uint32_t a) { return guest_span_contains(phys(a)) != 0; };
    const auto ran = [&] { return g_interp_insns_run - base; };
    uint32_t pc = start, ret = cpu->gpr[31];
    for (;;) {
        if (pc == 0) return fail(cpu, SPAN_FAIL_PC_ZERO, pc, start, end, ret, 0, ran());
        if (g_psx_call_bail) return fail(cpu, SPAN_FAIL_BAIL, pc, start, end, ret, 0, ran());
        if (inside(pc)) {
            // Tested only between dispatches, so one dispatch can overshoot max; a count equal to
            // max still goes on.
            if (ran() > max) return fail(cpu, SPAN_FAIL_BUDGET, pc, start, end, ret, 0, ran());
            if (!interp_dispatch(cpu, pc, end)) return fail(cpu, SPAN_FAIL_DISPATCH, pc, start, end, ret, 0, ran());
            ret = cpu->pc;
        } else {
            // A call out of the span: ra must point just behind a JAL or
            // JALR inside it.
            const uint32_t site = ret - 8;
            // With ra = 0x80010028 the call must sit at 0x80010020, its delay slot between. ret
            // may equal end, which inside() excludes, when the call is the span's second-last
            // word.
            if (!inside(site) || !(inside(ret) || ret == end) || !is_call(interp_fetch(site)))
                return fail(cpu, SPAN_FAIL_LEFT, pc, start, end, ret, 0, ran());
            // Zeroed so that a nonzero PC afterwards was set during the call; 0 or ret counts as a
            // proper return.
            cpu->pc = 0;
            psx_dispatch_call(cpu, pc, ret);
            if (g_psx_call_bail) return fail(cpu, SPAN_FAIL_BAIL, pc, start, end, ret, 0, ran());
            if (cpu->pc != 0 && cpu->pc != ret)
                return fail(cpu, SPAN_FAIL_WRONG_RETURN, pc, start, end, ret, cpu->pc, ran());
            cpu->pc = ret;
        }
        if (ret == end) {
            finish(cpu);
            return 1;
        }
        pc = ret;
        // Read again after each step, since a call just interpreted leaves its return address in
        // ra.
        ret = cpu->gpr[31];
    }
}
