// Synchronous exception entry (see cpu_exceptions.h).
#include "core/cpu_exceptions.h"

#include <stdio.h>

#include "core/traps.h"
#include "psx_memory.h"
#include "psx_mips_decoder.h"

namespace {

constexpr uint32_t kCauseBD = 0x80000000u, kCauseBT = 0x40000000u;
constexpr uint32_t kSrBEV = 0x400000u;

// Whether the branch or jump before the delay slot at slot was taken, from
// where it was to go on. Jumps always are; a branch is when it goes on
// elsewhere than after its slot, and one whose target is that very address
// is decided by its condition on the registers (the slot's instruction
// faulted, so it wrote none of them).
bool branch_taken(const CPUState* ctx, uint32_t slot, uint32_t next)
{
    const uint32_t at = slot - 4u;
    uint32_t w = 0;
    if (!psx_peek_word(at, &w))
        return next != slot + 4u;
    const uint32_t op = mips_op(w);
    if (op == MIPS_OP_J || op == MIPS_OP_JAL ||
        (op == MIPS_OP_SPECIAL && (mips_funct(w) == MIPS_FN_JR || mips_funct(w) == MIPS_FN_JALR)))
        return true;
    if (next != slot + 4u)
        return true;
    if (mips_branch_target(at, w) != next)
        return false;
    const uint32_t s = ctx->gpr[mips_rs(w)], t = ctx->gpr[mips_rt(w)];
    switch (op) {
    case MIPS_OP_BEQ: return s == t;
    case MIPS_OP_BNE: return s != t;
    case MIPS_OP_BLEZ: return (int32_t)s <= 0;
    case MIPS_OP_BGTZ: return (int32_t)s > 0;
    case MIPS_OP_REGIMM: return mips_regimm_bgez(w) ? (int32_t)s >= 0 : (int32_t)s < 0;
    default: return false;
    }
}

// An exception nothing in the guest could take ends the run.
[[noreturn]] void no_handler(const CPUState*, const char* what, uint32_t pc)
{
    uint32_t w = 0;
    psx_peek_word(pc, &w);
    char msg[128];
    snprintf(msg, sizeof msg, "%s 0x%08X @ PC=0x%08X with no exception handler", what, w, pc);
    trap_crash(msg);
}

} // namespace

extern "C" {

uint32_t psx_exception_enter(CPUState* ctx, uint32_t code, uint32_t pc, uint32_t in_slot, uint32_t next, uint32_t ce)
{
    // ExcCode, CE, BD and BT are the new exception's; the pending
    // interrupt bits stay
    uint32_t cause = (ctx->cop0[PSX_COP0_CAUSE] & ~0xF000007Cu) | ((code & 31u) << 2) | ((ce & 3u) << 28);
    if (in_slot) {
        cause |= kCauseBD;
        if (branch_taken(ctx, pc, next))
            cause |= kCauseBT;
        ctx->cop0[PSX_COP0_TAR] = next;
        ctx->cop0[PSX_COP0_EPC] = pc - 4u;
    } else {
        ctx->cop0[PSX_COP0_EPC] = pc;
    }
    ctx->cop0[PSX_COP0_CAUSE] = cause;
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);
    return (sr & kSrBEV) ? 0xBFC00180u : 0x80000080u;
}

int psx_exception_handler_present(CPUState* ctx)
{
    uint32_t w = 0;
    return (ctx->cop0[PSX_COP0_SR] & kSrBEV) || (psx_peek_word(0x80000080u, &w) && w != 0);
}

uint32_t psx_reserved_instruction(CPUState* ctx, uint32_t pc, uint32_t in_slot, uint32_t next)
{
    if (!psx_exception_handler_present(ctx))
        no_handler(ctx, "RESERVED INSTRUCTION", pc);
    return psx_exception_enter(ctx, PSX_EXC_RI, pc, in_slot, next, 0);
}

uint32_t psx_coprocessor_absent(CPUState* ctx, uint32_t pc, uint32_t cop, uint32_t in_slot, uint32_t next)
{
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    cop &= 3u;
    // coprocessor 0 is always usable in kernel mode (SR.KUc clear)
    const bool usable = (sr >> (28 + cop) & 1u) || (cop == 0 && !(sr & 2u));
    if (usable)
        return 0;
    if (!psx_exception_handler_present(ctx))
        no_handler(ctx, "COPROCESSOR UNUSABLE", pc);
    return psx_exception_enter(ctx, PSX_EXC_CPU, pc, in_slot, next, cop);
}

} // extern "C"
