// Control transfers of the interpreter's fast path and their delay slots.
#include "interp/interp_fast.h"

namespace {

// The delay slot at pc of a branch that goes on at next: fast when its
// kind allows, else the general path (which also refuses a control
// transfer there). True when it raised an exception.
bool delay_slot(CPUState* cpu, uint32_t pc, uint32_t next) {
    const uint32_t w = interp_fetch(pc);
    const InterpDecoded& e = interp_decoded(pc, w);
    if (e.kind != INTERP_K_GENERAL && e.kind < INTERP_K_FIRST_BRANCH && interp_fast_seq(cpu, pc, e) == 0) {
        g_interp_insns_run++;
        return false;
    }
    return interp_run_delay_slot(cpu, pc, next);
}

} // namespace

int32_t interp_fast_branch(CPUState* cpu, uint32_t pc, const InterpDecoded& e) {
    const uint32_t* const r = cpu->gpr;
    const uint32_t vs = r[e.rs], vt = r[e.rt];
    uint32_t target;
    switch (e.kind) {
    case INTERP_K_BEQ: target = vs == vt ? e.imm : pc + 8; break;
    case INTERP_K_BNE: target = vs != vt ? e.imm : pc + 8; break;
    case INTERP_K_BLEZ: target = (int32_t)vs <= 0 ? e.imm : pc + 8; break;
    case INTERP_K_BGTZ: target = (int32_t)vs > 0 ? e.imm : pc + 8; break;
    case INTERP_K_BLTZ: target = (int32_t)vs < 0 ? e.imm : pc + 8; break;
    case INTERP_K_BGEZ: target = (int32_t)vs >= 0 ? e.imm : pc + 8; break;
    case INTERP_K_J: target = e.imm; break;
    default: // JR; a misaligned target is raised by the general path
        if (vs & 3u) return INTERP_FAST_GENERAL;
        target = vs;
        break;
    }
    interp_fast_mark_executed(e);
    interp_fast_fetch_timing(cpu, pc);
    interp_fast_step(cpu, e);
    if (delay_slot(cpu, pc + 4, target)) return 1;
    cpu->pc = target;
    return 1;
}
