// One guest instruction: decode, timing step, hooks, execution, branch
// delay slot, address-error exceptions and the BIOS/kernel load-delay slot.
#include "interp/interp_exec.h"

#include "interp/interp_calls.h"
#include "interp/interp_internal.h"
#include "interp/interp_ld_delay.h"
#include "core/cop2_hooks.h"
#include "interp/interp_deps.h"
#include "interp/lockstep.h"
#include "interp/mod_interp_hooks.h"
#include "interp/interp_pc_hooks.h"
#include "core/cpu_exceptions.h"
#include "psx_mips_decoder.h"


namespace {

// Precision hooks, called only while the precision layer records.
inline void pgxp_alu(CPUState* c, uint32_t w, uint32_t r, uint32_t a, uint32_t b) {
    if (__builtin_expect(g_psx_pgxp_hooks_live, 0)) g_psx_pgxp->alu(c, w, r, a, b);
}
inline void pgxp_muldiv(CPUState* c, uint32_t w, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b) {
    if (__builtin_expect(g_psx_pgxp_hooks_live, 0)) g_psx_pgxp->muldiv(c, w, hi, lo, a, b);
}
inline void pgxp_load(CPUState* c, uint32_t w, uint32_t address, uint32_t v) {
    if (__builtin_expect(g_psx_pgxp_hooks_live, 0)) g_psx_pgxp->load(c, w, address, v);
}
inline void pgxp_store(CPUState* c, uint32_t w, uint32_t address, uint32_t v) {
    if (__builtin_expect(g_psx_pgxp_hooks_live, 0)) g_psx_pgxp->store(c, w, address, v);
}
inline void pgxp_cop2(CPUState* c, uint32_t w, uint32_t v, uint32_t address) {
    if (__builtin_expect(g_psx_pgxp_hooks_live, 0)) g_psx_pgxp->cop2(c, w, v, address);
}

// Set while exec_one_fetched runs as a branch delay slot, so that an
// exception raised there is attributed to the branch, with where the
// branch was to go on (its target when taken, the slot + 4 when not).
bool s_in_delay_slot = false;
bool s_slot_exception = false;
uint32_t s_slot_next = 0;

constexpr uint32_t kSR = PSX_COP0_SR, kCause = PSX_COP0_CAUSE;

// Control moves to the vector of an exception entered for the instruction
// at pc; in a delay slot the branch must not overwrite it.
int32_t take_exception(CPUState* cpu, uint32_t vector) {
    if (s_in_delay_slot) s_slot_exception = true;
    cpu->pc = vector;
    return 1;
}

// Address error entered by the interpreter (AdEL 4, AdES 5). In a delay
// slot EPC names the branch and Cause.BD, BT and TAR tell of it, as the
// processor does.
int32_t address_error(CPUState* cpu, uint32_t pc, uint32_t address, uint32_t code) {
    cpu->cop0[PSX_COP0_BADVADDR] = address;
    return take_exception(cpu, psx_exception_enter(cpu, code, pc, s_in_delay_slot, s_slot_next, 0));
}

// Instruction fetch from a misaligned address: AdEL with EPC and BadVaddr
// both the address, outside any delay slot.
int32_t fetch_address_error(CPUState* cpu, uint32_t target) {
    cpu->cop0[PSX_COP0_BADVADDR] = target;
    cpu->pc = psx_exception_enter(cpu, PSX_EXC_ADEL, target, 0, 0, 0);
    return 1;
}

// An encoding the R3000A does not have.
int32_t reserved_instruction(CPUState* cpu, uint32_t pc) {
    return take_exception(cpu, psx_reserved_instruction(cpu, pc, s_in_delay_slot, s_slot_next));
}

// COP1/COP3, LWC0/1/3 and SWC0/1/3: nothing is attached to those
// coprocessors, so a usable one does nothing and an unusable one raises
// its exception.
int32_t coprocessor_absent(CPUState* cpu, uint32_t pc, uint32_t op) {
    const uint32_t vector = psx_coprocessor_absent(cpu, pc, op & 3u, s_in_delay_slot, s_slot_next);
    return vector ? take_exception(cpu, vector) : 0;
}

inline void ld_commit() {
    s_ld_slot.armed = 0;
    s_ld_slot.age = 0;
}

// Runs the delay slot at pc of a branch that goes on at next; true when it
// raised an exception (cpu->pc then holds the vector and the branch must
// not overwrite it).
bool run_delay_slot(CPUState* cpu, uint32_t pc, uint32_t next) {
    const uint32_t w = interp_fetch(pc);
    if (mips_is_control_transfer(w)) {
        interp_unsupported(pc, w, "control-transfer in delay slot");
        return false;
    }
    const bool saved = s_in_delay_slot;
    const uint32_t saved_next = s_slot_next;
    s_in_delay_slot = true;
    s_slot_next = next;
    s_slot_exception = false;
    uint32_t after;
    exec_one_fetched(cpu, pc, w, &after);
    g_interp_insns_run++;
    s_in_delay_slot = saved;
    s_slot_next = saved_next;
    const bool exc = s_slot_exception;
    s_slot_exception = false;
    return exc;
}

inline bool in_delayed_load_area(uint32_t pc) {
    const uint32_t phys = pc & 0x1FFFFFFFu;
    return (phys - 0x1FC00000u) < 0x80000u || (pc & 0x1FFF0000u) == 0;
}

inline void mark_executed(uint32_t pc) {
    const uint32_t phys = pc & 0x1FFFFFFFu;
    if (phys >= g_psx_ram_size || (pc & 3u)) return;
    const uint32_t wi = phys >> 7, bit = 1u << ((phys >> 2) & 31u);
    if (!(g_dirty_ram_exec_pc_bitmap[wi] & bit)) {
        g_dirty_ram_exec_pc_bitmap[wi] |= bit;
        dirty_ram_exec_page_mark(phys >> 12);
    }
}

inline void icache_fetch(CPUState* cpu, uint32_t pc) {
    if (g_ls_replay_active) return;
    const int32_t active = g_psx_icache_active;
    if (active < 0) psx_icache_fetch(cpu, pc);
    else if (active > 0 && g_psx_icache_tv[(pc >> 2) & 0x3FFu] != pc) psx_icache_fetch_miss(cpu, pc);
}

// MTC0 to SR or Cause with a pending, enabled software interrupt: take it
// at pc + 4. Returns 1 when the check moved control elsewhere.
int32_t mtc0_interrupt_check(CPUState* cpu, uint32_t pc) {
    const uint32_t sr = cpu->cop0[kSR];
    if (!((cpu->cop0[kCause] & sr & 0x300u) && (sr & 1u))) return 0;
    const uint32_t resume = pc + 4;
    cpu->pc = resume;
    g_dirty_safe_resume_pc = resume;
    psx_check_interrupts(cpu);
    g_dirty_safe_resume_pc = 0;
    if (cpu->pc != resume && cpu->pc != 0) return 1;
    cpu->pc = 0;
    return 0;
}

} // namespace

void interp_unsupported(uint32_t pc, uint32_t word, const char* reason) {
    g_interp_aborts++;
    g_unsupported_seen = 1;
    g_unsupported_pc = pc;
    g_unsupported_insn = word;
    g_unsupported_reason = reason;
}

void exec_delay_slot(CPUState* cpu, uint32_t pc, uint32_t next) { run_delay_slot(cpu, pc, next); }

bool interp_run_delay_slot(CPUState* cpu, uint32_t pc, uint32_t next) { return run_delay_slot(cpu, pc, next); }

int32_t exec_one_fetched(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t* next_out) {
    uint32_t* const r = cpu->gpr;

    // 1. Age the load-delay slot. A load in flight that this instruction's
    // own write of its register replaces still lands when the instruction
    // faults before writing it.
    bool ld_lost = false;
    uint32_t ld_lost_val = 0;
    if (s_ld_slot.armed) {
        if (s_ld_slot.age) {
            r[s_ld_slot.rt] = s_ld_slot.val;
            r[0] = 0;
            ld_commit();
        } else {
            const uint32_t op = mips_op(word);
            if ((op == MIPS_OP_LWL || op == MIPS_OP_LWR) && mips_rt(word) == s_ld_slot.rt) {
                r[s_ld_slot.rt] = s_ld_slot.val;
                r[0] = 0;
                ld_commit();
            } else if (mips_gpr_dest(word) == s_ld_slot.rt) {
                // the delay slot writes the register itself (a second load
                // included): its own value wins and the first load is lost
                ld_lost = true;
                ld_lost_val = s_ld_slot.val;
                ld_commit();
            } else {
                s_ld_slot.age = 1;
            }
        }
    }

    // 2. Mod hooks before decoding.
    const uint32_t fetched = word;
    if (__builtin_expect(g_psx_mod_instruction_hooks, 0)) g_psx_mod_interp->instruction(cpu, pc, word);
    if (__builtin_expect(g_psx_mod_immediate_live, 0)) word = g_psx_mod_interp->immediate_patch(pc, word);

    const uint32_t op = mips_op(word);
    const uint32_t rs = mips_rs(word), rt = mips_rt(word), rd = mips_rd(word);

    // 3. Draw-distance clamp (the delayed-load decision is made by the loads).
    if (g_psx_draw_distance_clamp_live) {
        const PsxDrawDistanceClamp* site = g_psx_mod_interp->draw_distance_clamp_find(pc & 0x1FFFFFFFu, word);
        if (site && psx_game_address_in_text(pc) && site->reg < 32) {
            if ((int32_t)r[site->reg] > site->limit) r[site->reg] = (uint32_t)site->limit;
            r[0] = 0;
        }
    }

    // 4.-6. Executed bitmap, next PC, instruction fetch timing.
    mark_executed(pc);
    *next_out = pc + 4;
    icache_fetch(cpu, pc);

    // 7. Per-instruction timing step (loads are timed by their own load).
    if (!mips_is_gpr_load(word) && !g_ls_replay_active) psx_cyc_step(cpu, mips_step_mask(word));

    const uint32_t vs = r[rs], vt = r[rt];
    // 8. Owners hooked at this PC (one test while none is armed); a pre hook
    // may carry the instruction out, a post hook may change its result.
    const uint32_t hooks = __builtin_expect(g_interp_pc_hooks_armed != 0, 0) ? interp_pc_hooks_at(pc, word) : 0u;
    if (__builtin_expect(hooks != 0, 0) && interp_pc_hook_pre(cpu, hooks, pc, word)) return 0;
    const auto result = [&](uint32_t v) -> uint32_t {
        return __builtin_expect(hooks != 0, 0) ? interp_pc_hook_post(cpu, hooks, pc, word, vs, vt, v) : v;
    };

    switch (op) {
    case MIPS_OP_SPECIAL: {
        const uint32_t fn = mips_funct(word);
        uint32_t v;
        switch (fn) {
        case MIPS_FN_SLL: v = result(vt << mips_shamt(word)); r[rd] = v; pgxp_alu(cpu, word, v, vt, mips_shamt(word)); break;
        case MIPS_FN_SRL: v = result(vt >> mips_shamt(word)); r[rd] = v; pgxp_alu(cpu, word, v, vt, mips_shamt(word)); break;
        case MIPS_FN_SRA: v = result((uint32_t)((int32_t)vt >> mips_shamt(word))); r[rd] = v; pgxp_alu(cpu, word, v, vt, mips_shamt(word)); break;
        case MIPS_FN_SLLV: v = result(vt << (vs & 31u)); r[rd] = v; pgxp_alu(cpu, word, v, vt, vs); break;
        case MIPS_FN_SRLV: v = result(vt >> (vs & 31u)); r[rd] = v; pgxp_alu(cpu, word, v, vt, vs); break;
        case MIPS_FN_SRAV: v = result((uint32_t)((int32_t)vt >> (vs & 31u))); r[rd] = v; pgxp_alu(cpu, word, v, vt, vs); break;
        // A misaligned target is no fault of the jump: the link is written,
        // the delay slot runs and fetching the target raises the error.
        case MIPS_FN_JR:
            if (run_delay_slot(cpu, pc + 4, vs)) return 1;
            if (vs & 3u) return fetch_address_error(cpu, vs);
            cpu->pc = vs;
            return 1;
        case MIPS_FN_JALR: {
            if (rd != 0) r[rd] = pc + 8;
            if (run_delay_slot(cpu, pc + 4, vs)) return 1;
            if (vs & 3u) return fetch_address_error(cpu, vs);
            return interp_nested_call(cpu, pc, vs, 1, rd, next_out);
        }
        case MIPS_FN_SYSCALL:
            // in a delay slot EPC names the branch and Cause.BD is set
            if (s_in_delay_slot) {
                cpu->pc = pc - 4;
                psx_syscall_in_slot(cpu, mips_code20(word), s_slot_next);
            } else {
                cpu->pc = pc;
                psx_syscall(cpu, mips_code20(word));
            }
            r[0] = 0;
            return cpu->pc != 0 ? 1 : 0;
        case MIPS_FN_BREAK:
            cpu->pc = 0;
            psx_break(cpu, mips_code20(word), pc);
            return 1;
        case MIPS_FN_MFHI: psx_muldiv_stall(cpu); v = result(cpu->hi); r[rd] = v; pgxp_alu(cpu, word, v, v, 0); break;
        case MIPS_FN_MFLO: psx_muldiv_stall(cpu); v = result(cpu->lo); r[rd] = v; pgxp_alu(cpu, word, v, v, 0); break;
        case MIPS_FN_MTHI: cpu->hi = vs; pgxp_alu(cpu, word, vs, vs, 0); break;
        case MIPS_FN_MTLO: cpu->lo = vs; pgxp_alu(cpu, word, vs, vs, 0); break;
        case MIPS_FN_MULT: case MIPS_FN_MULTU:
            interp_mult(cpu, vs, vt, fn == MIPS_FN_MULT);
            pgxp_muldiv(cpu, word, cpu->hi, cpu->lo, vs, vt);
            break;
        case MIPS_FN_DIV: case MIPS_FN_DIVU:
            interp_div(cpu, vs, vt, fn == MIPS_FN_DIV);
            pgxp_muldiv(cpu, word, cpu->hi, cpu->lo, vs, vt);
            break;
        case MIPS_FN_ADD: case MIPS_FN_ADDU: v = result(vs + vt); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_SUB: case MIPS_FN_SUBU: v = result(vs - vt); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_AND: v = result(vs & vt); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_OR: v = result(vs | vt); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_XOR: v = result(vs ^ vt); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_NOR: v = result(~(vs | vt)); r[rd] = v; pgxp_alu(cpu, word, v, vs, vt); break;
        case MIPS_FN_SLT: v = result((int32_t)vs < (int32_t)vt); r[rd] = v; pgxp_alu(cpu, word, v, 0, 0); break;
        case MIPS_FN_SLTU: v = result(vs < vt); r[rd] = v; pgxp_alu(cpu, word, v, 0, 0); break;
        default: return reserved_instruction(cpu, pc); // no such function
        }
        r[0] = 0;
        return 0;
    }

    case MIPS_OP_REGIMM: {
        int32_t taken;
        const uint32_t kind = mips_regimm_kind(word);
        switch (kind) {
        case MIPS_RI_BLTZ: case MIPS_RI_BLTZAL: taken = (int32_t)vs < 0; break;
        default: taken = (int32_t)vs >= 0; break; // BGEZ, BGEZAL
        }
        taken = (int32_t)result((uint32_t)taken);
        if (kind & 0x10u) r[31] = pc + 8;
        const uint32_t next = taken ? mips_branch_target(pc, word) : pc + 8;
        if (run_delay_slot(cpu, pc + 4, next)) return 1;
        cpu->pc = next;
        return 1;
    }

    case MIPS_OP_J:
        if (run_delay_slot(cpu, pc + 4, mips_jump_target(pc, word))) return 1;
        cpu->pc = mips_jump_target(pc, word);
        return 1;

    case MIPS_OP_JAL:
        r[31] = pc + 8;
        if (run_delay_slot(cpu, pc + 4, mips_jump_target(pc, word))) return 1;
        return interp_nested_call(cpu, pc, mips_jump_target(pc, word), 0, 31, next_out);

    case MIPS_OP_BEQ: case MIPS_OP_BNE: case MIPS_OP_BLEZ: case MIPS_OP_BGTZ: {
        int32_t taken;
        switch (op) {
        case MIPS_OP_BEQ: taken = vs == vt; break;
        case MIPS_OP_BNE: taken = vs != vt; break;
        case MIPS_OP_BLEZ: taken = (int32_t)vs <= 0; break;
        default: taken = (int32_t)vs > 0; break;
        }
        taken = (int32_t)result((uint32_t)taken);
        const uint32_t next = taken ? mips_branch_target(pc, word) : pc + 8;
        if (run_delay_slot(cpu, pc + 4, next)) return 1;
        cpu->pc = next;
        return 1;
    }

    case MIPS_OP_ADDI: case MIPS_OP_ADDIU: {
        const uint32_t imm = mips_simm(word);
        const uint32_t v = result(vs + imm);
        r[rt] = v;
        pgxp_alu(cpu, word, v, vs, imm);
        r[0] = 0;
        return 0;
    }

    case MIPS_OP_SLTI: {
        const uint32_t res = result((int32_t)vs < (int32_t)mips_simm(word));
        r[rt] = res;
        pgxp_alu(cpu, word, res, 0, 0);
        r[0] = 0;
        return 0;
    }

    case MIPS_OP_SLTIU: {
        const uint32_t res = result(vs < mips_simm(word));
        r[rt] = res;
        pgxp_alu(cpu, word, res, 0, 0);
        r[0] = 0;
        return 0;
    }

    case MIPS_OP_ANDI: { const uint32_t v = result(vs & mips_uimm(word)); r[rt] = v; pgxp_alu(cpu, word, v, vs, mips_uimm(word)); r[0] = 0; return 0; }
    case MIPS_OP_XORI: { const uint32_t v = result(vs ^ mips_uimm(word)); r[rt] = v; pgxp_alu(cpu, word, v, vs, mips_uimm(word)); r[0] = 0; return 0; }
    case MIPS_OP_ORI: {
        const uint32_t uimm = mips_uimm(word);
        const uint32_t v = result(vs | uimm);
        r[rt] = v;
        pgxp_alu(cpu, word, v, vs, uimm);
        r[0] = 0;
        return 0;
    }
    case MIPS_OP_LUI: {
        const uint32_t v = result(mips_uimm(word) << 16);
        r[rt] = v;
        pgxp_alu(cpu, word, v, 0, 0);
        r[0] = 0;
        return 0;
    }

    case MIPS_OP_COP0: {
        if (rs == MIPS_COP_MF) {
            const uint32_t v = cpu->cop0[rd];
            r[rt] = v;
            cpu->pending_load_reg = (uint8_t)rt;
            cpu->pending_load_delay = 0;
            pgxp_alu(cpu, word, v, 0, 0);
            r[0] = 0;
            return 0;
        }
        if (rs == MIPS_COP_MT) {
            if (rd == kCause) cpu->cop0[kCause] = (cpu->cop0[kCause] & ~0x300u) | (vt & 0x300u);
            else cpu->cop0[rd] = vt;
            if (rd == kSR || rd == kCause) return mtc0_interrupt_check(cpu, pc);
            return 0;
        }
        if (rs == 0x10 && mips_funct(word) == MIPS_COP0_RFE_FUNCT) {
            const uint32_t sr = cpu->cop0[kSR];
            cpu->cop0[kSR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_rfe_mark_escape();
            return 0;
        }
        // the R3000A's coprocessor 0 has no control registers, branches or
        // TLB: only MFC0, MTC0 and RFE exist
        return reserved_instruction(cpu, pc);
    }

    case MIPS_OP_COP2: {
        if (rs >= 0x10) {
            g_psx_cop2->execute(cpu, mips_cop2_cmd(word));
            return 0;
        }
        switch (rs) {
        case MIPS_COP_MF: case MIPS_COP_CF: {
            psx_gte_read(cpu, rt);
            const uint32_t v = rs == MIPS_COP_MF ? g_psx_cop2->read_data(cpu, rd) : g_psx_cop2->read_ctrl(cpu, rd);
            r[rt] = v;
            pgxp_cop2(cpu, word, v, 0);
            r[0] = 0;
            return 0;
        }
        case MIPS_COP_MT: case MIPS_COP_CT:
            psx_gte_stall(cpu);
            if (rs == MIPS_COP_MT) g_psx_cop2->write_data(cpu, rd, vt);
            else g_psx_cop2->write_ctrl(cpu, rd, vt);
            pgxp_cop2(cpu, word, vt, 0);
            return 0;
        default: return reserved_instruction(cpu, pc);
        }
    }

    case MIPS_OP_LB: case MIPS_OP_LH: case MIPS_OP_LWL: case MIPS_OP_LW:
    case MIPS_OP_LBU: case MIPS_OP_LHU: case MIPS_OP_LWR: {
        // Loads run from the BIOS ROM window or the kernel area arrive one
        // instruction late; remember the register's value before this load.
        const bool delayed_load = rt != 0 && in_delayed_load_area(pc);
        const uint32_t ld_old = r[rt];
        uint32_t address = vs + mips_simm(word);
        if (g_psx_mod_instruction_hooks) address = g_psx_mod_interp->memory_address(cpu, pc, fetched, address);
        const uint32_t mask = 1u << rs;
        uint32_t v;
        switch (op) {
        case MIPS_OP_LB: v = (uint32_t)(int32_t)(int8_t)psx_cyc_load_byte(cpu, address, rt, mask); break;
        case MIPS_OP_LBU: v = psx_cyc_load_byte(cpu, address, rt, mask); break;
        case MIPS_OP_LH: case MIPS_OP_LHU:
            if (address & 1u) {
                if (ld_lost) r[rt] = ld_lost_val;
                return address_error(cpu, pc, address, 4);
            }
            v = psx_cyc_load_half(cpu, address, rt, mask);
            if (op == MIPS_OP_LH) v = (uint32_t)(int32_t)(int16_t)(uint16_t)v;
            break;
        case MIPS_OP_LW:
            if (address & 3u) {
                if (ld_lost) r[rt] = ld_lost_val;
                return address_error(cpu, pc, address, 4);
            }
            v = psx_cyc_load_word(cpu, address, rt, mask);
            break;
        case MIPS_OP_LWL: {
            const uint32_t w = psx_cyc_load_word(cpu, address & ~3u, rt, mask);
            const uint32_t sh = (address & 3u) * 8u;
            v = (r[rt] & (0x00FFFFFFu >> sh)) | (w << (24u - sh));
            break;
        }
        default: { // LWR
            const uint32_t w = psx_cyc_load_word(cpu, address & ~3u, rt, mask);
            const uint32_t sh = (address & 3u) * 8u;
            v = (sh == 0 ? 0u : (r[rt] & (0xFFFFFFFFu << (32u - sh)))) | (w >> sh);
            break;
        }
        }
        v = result(v);
        r[rt] = v;
        pgxp_load(cpu, word, address, v);
        r[0] = 0;
        // 10. Delayed-load epilogue.
        if (delayed_load && v != ld_old) {
            if (s_ld_slot.armed && s_ld_slot.rt != rt && s_ld_slot.rt != 0) r[s_ld_slot.rt] = s_ld_slot.val;
            s_ld_slot.rt = rt;
            s_ld_slot.val = v;
            s_ld_slot.age = 0;
            s_ld_slot.armed = 1;
            r[rt] = ld_old;
            r[0] = 0;
        }
        return 0;
    }

    case MIPS_OP_SB: case MIPS_OP_SH: case MIPS_OP_SWL: case MIPS_OP_SW: case MIPS_OP_SWR: {
        uint32_t address = vs + mips_simm(word);
        if (g_psx_mod_instruction_hooks) address = g_psx_mod_interp->memory_address(cpu, pc, fetched, address);
        switch (op) {
        case MIPS_OP_SB: {
            const uint32_t v = result(vt);
            g_debug_last_store_pc = pc;
            psx_cpu_store_byte(cpu, address, v);
            pgxp_store(cpu, word, address, v & 0xFFu);
            break;
        }
        case MIPS_OP_SH: {
            if (address & 1u) return address_error(cpu, pc, address, 5);
            const uint32_t v = result(vt);
            g_debug_last_store_pc = pc;
            psx_cpu_store_half(cpu, address, v);
            pgxp_store(cpu, word, address, v & 0xFFFFu);
            break;
        }
        case MIPS_OP_SW: {
            if (address & 3u) return address_error(cpu, pc, address, 5);
            const uint32_t v = result(vt);
            g_debug_last_store_pc = pc;
            cpu->write_word(address, v);
            pgxp_store(cpu, word, address, v);
            break;
        }
        case MIPS_OP_SWL: {
            const uint32_t aligned = address & ~3u, sh = (address & 3u) * 8u;
            const uint32_t mem = cpu->read_word(aligned);
            const uint32_t keep = sh == 24u ? 0u : (mem & (0xFFFFFF00u << sh));
            g_debug_last_store_pc = pc;
            cpu->write_word(aligned, keep | (vt >> (24u - sh)));
            pgxp_store(cpu, word, address, vt);
            break;
        }
        default: { // SWR
            const uint32_t aligned = address & ~3u, sh = (address & 3u) * 8u;
            const uint32_t mem = cpu->read_word(aligned);
            const uint32_t keep = sh == 0 ? 0u : (mem & (0xFFFFFFFFu >> (32u - sh)));
            g_debug_last_store_pc = pc;
            cpu->write_word(aligned, keep | (vt << sh));
            pgxp_store(cpu, word, address, vt);
            break;
        }
        }
        return 0;
    }

    case MIPS_OP_LWC2: {
        uint32_t address = vs + mips_simm(word);
        if (g_psx_mod_instruction_hooks) address = g_psx_mod_interp->memory_address(cpu, pc, fetched, address);
        psx_gte_stall(cpu);
        const uint32_t v = psx_cyc_lwc2_read(cpu, address);
        g_psx_cop2->write_data(cpu, rt, v);
        pgxp_cop2(cpu, word, v, address);
        return 0;
    }

    case MIPS_OP_SWC2: {
        uint32_t address = vs + mips_simm(word);
        if (g_psx_mod_instruction_hooks) address = g_psx_mod_interp->memory_address(cpu, pc, fetched, address);
        psx_gte_stall(cpu);
        const uint32_t v = g_psx_cop2->read_data(cpu, rt);
        g_debug_last_store_pc = pc;
        cpu->write_word(address, v);
        g_psx_cop2->precision_store_word(address, rt);
        pgxp_cop2(cpu, word, v, address);
        return 0;
    }

    case MIPS_OP_COP1: case MIPS_OP_COP3:
    case MIPS_OP_LWC0: case MIPS_OP_LWC1: case MIPS_OP_LWC3:
    case MIPS_OP_SWC0: case MIPS_OP_SWC1: case MIPS_OP_SWC3:
        return coprocessor_absent(cpu, pc, op);

    default: return reserved_instruction(cpu, pc); // no such opcode
    }
}
