/* MIPS R3000A instruction decoding shared by the RAM interpreter, the
   dispatch loop's kernel-vector emulation and the code generator: field
   extraction, opcode numbers, opcode classes, the register-role tables that
   build the register mask of the per-instruction timing step, and the cheap
   "does this word look like code" test. Header only, no dependencies, so
   every user decodes exactly the same way. */
#ifndef PSX_MIPS_DECODER_H
#define PSX_MIPS_DECODER_H

#include <stdint.h>

#ifndef __cplusplus
#error "psx_mips_decoder.h is a C++ header"
#endif

/* ---- fields ---- */
constexpr uint32_t mips_op(uint32_t w) { return w >> 26; }
constexpr uint32_t mips_rs(uint32_t w) { return (w >> 21) & 31u; }
constexpr uint32_t mips_rt(uint32_t w) { return (w >> 16) & 31u; }
constexpr uint32_t mips_rd(uint32_t w) { return (w >> 11) & 31u; }
constexpr uint32_t mips_shamt(uint32_t w) { return (w >> 6) & 31u; }
constexpr uint32_t mips_funct(uint32_t w) { return w & 63u; }
constexpr uint32_t mips_uimm(uint32_t w) { return w & 0xFFFFu; }
constexpr uint32_t mips_simm(uint32_t w) { return (uint32_t)(int32_t)(int16_t)(uint16_t)(w & 0xFFFFu); }
constexpr uint32_t mips_target26(uint32_t w) { return w & 0x03FFFFFFu; }
/* SYSCALL / BREAK code field as the handlers take it (word >> 6). */
constexpr uint32_t mips_code20(uint32_t w) { return w >> 6; }
/* COP2 command field. */
constexpr uint32_t mips_cop2_cmd(uint32_t w) { return w & 0x01FFFFFFu; }

/* Branch target of a conditional branch at pc; jump target of J/JAL at pc. */
constexpr uint32_t mips_branch_target(uint32_t pc, uint32_t w) { return pc + 4u + (mips_simm(w) << 2); }
constexpr uint32_t mips_jump_target(uint32_t pc, uint32_t w) {
    return ((pc + 4u) & 0xF0000000u) | (mips_target26(w) << 2);
}

/* ---- primary opcodes ---- */
enum MipsOp : uint32_t {
    MIPS_OP_SPECIAL = 0x00, MIPS_OP_REGIMM = 0x01, MIPS_OP_J = 0x02, MIPS_OP_JAL = 0x03,
    MIPS_OP_BEQ = 0x04, MIPS_OP_BNE = 0x05, MIPS_OP_BLEZ = 0x06, MIPS_OP_BGTZ = 0x07,
    MIPS_OP_ADDI = 0x08, MIPS_OP_ADDIU = 0x09, MIPS_OP_SLTI = 0x0A, MIPS_OP_SLTIU = 0x0B,
    MIPS_OP_ANDI = 0x0C, MIPS_OP_ORI = 0x0D, MIPS_OP_XORI = 0x0E, MIPS_OP_LUI = 0x0F,
    MIPS_OP_COP0 = 0x10, MIPS_OP_COP1 = 0x11, MIPS_OP_COP2 = 0x12, MIPS_OP_COP3 = 0x13,
    MIPS_OP_LB = 0x20, MIPS_OP_LH = 0x21, MIPS_OP_LWL = 0x22, MIPS_OP_LW = 0x23,
    MIPS_OP_LBU = 0x24, MIPS_OP_LHU = 0x25, MIPS_OP_LWR = 0x26,
    MIPS_OP_SB = 0x28, MIPS_OP_SH = 0x29, MIPS_OP_SWL = 0x2A, MIPS_OP_SW = 0x2B, MIPS_OP_SWR = 0x2E,
    MIPS_OP_LWC0 = 0x30, MIPS_OP_LWC1 = 0x31, MIPS_OP_LWC2 = 0x32, MIPS_OP_LWC3 = 0x33,
    MIPS_OP_SWC0 = 0x38, MIPS_OP_SWC1 = 0x39, MIPS_OP_SWC2 = 0x3A, MIPS_OP_SWC3 = 0x3B,
};

/* ---- SPECIAL function codes ---- */
enum MipsFunct : uint32_t {
    MIPS_FN_SLL = 0x00, MIPS_FN_SRL = 0x02, MIPS_FN_SRA = 0x03,
    MIPS_FN_SLLV = 0x04, MIPS_FN_SRLV = 0x06, MIPS_FN_SRAV = 0x07,
    MIPS_FN_JR = 0x08, MIPS_FN_JALR = 0x09, MIPS_FN_SYSCALL = 0x0C, MIPS_FN_BREAK = 0x0D,
    MIPS_FN_MFHI = 0x10, MIPS_FN_MTHI = 0x11, MIPS_FN_MFLO = 0x12, MIPS_FN_MTLO = 0x13,
    MIPS_FN_MULT = 0x18, MIPS_FN_MULTU = 0x19, MIPS_FN_DIV = 0x1A, MIPS_FN_DIVU = 0x1B,
    MIPS_FN_ADD = 0x20, MIPS_FN_ADDU = 0x21, MIPS_FN_SUB = 0x22, MIPS_FN_SUBU = 0x23,
    MIPS_FN_AND = 0x24, MIPS_FN_OR = 0x25, MIPS_FN_XOR = 0x26, MIPS_FN_NOR = 0x27,
    MIPS_FN_SLT = 0x2A, MIPS_FN_SLTU = 0x2B,
};

/* ---- REGIMM rt codes ---- */
enum MipsRegimm : uint32_t {
    MIPS_RI_BLTZ = 0x00, MIPS_RI_BGEZ = 0x01, MIPS_RI_BLTZAL = 0x10, MIPS_RI_BGEZAL = 0x11,
};
/* The R3000A decodes only two bits of a REGIMM rt: bit 0 picks BGEZ over
   BLTZ and the link is written when bits 4..1 are 1000, so every rt value
   is one of the four branches. */
constexpr bool mips_regimm_bgez(uint32_t w) { return (mips_rt(w) & 1u) != 0; }
constexpr bool mips_regimm_links(uint32_t w) { return (mips_rt(w) & 0x1Eu) == 0x10u; }
/* The canonical rt of the branch a REGIMM word executes as. */
constexpr uint32_t mips_regimm_kind(uint32_t w) {
    return (mips_regimm_links(w) ? 0x10u : 0u) | (mips_regimm_bgez(w) ? 1u : 0u);
}

/* ---- coprocessor rs-field forms ---- */
enum MipsCopRs : uint32_t {
    MIPS_COP_MF = 0x00, MIPS_COP_CF = 0x02, MIPS_COP_MT = 0x04, MIPS_COP_CT = 0x06,
};
constexpr uint32_t MIPS_COP0_RFE_FUNCT = 0x10;

/* ---- opcode classes ---- */
/* What the console does with the encodings it lacks: an undefined primary
   opcode or SPECIAL function raises the Reserved Instruction exception, as
   do the COP0 forms other than MFC0/MTC0/RFE (no control registers, no
   coprocessor condition, no TLB) and the COP2 forms other than the moves
   and commands. Every REGIMM rt is a branch (see above). COP1/COP3 and the
   loads and stores of coprocessors 0, 1 and 3 are R3000A instructions with
   nothing attached: unusable they raise the Coprocessor Unusable
   exception, usable they do nothing. */
enum MipsClass : uint8_t {
    MIPS_CLASS_INVALID = 0, /* no R3000A instruction here: Reserved Instruction */
    MIPS_CLASS_ALU,          /* register/immediate arithmetic, logic, shifts, LUI */
    MIPS_CLASS_MULDIV,       /* MULT, MULTU, DIV, DIVU */
    MIPS_CLASS_HILO,         /* MFHI, MFLO, MTHI, MTLO */
    MIPS_CLASS_BRANCH,       /* conditional branches (REGIMM, BEQ..BGTZ) */
    MIPS_CLASS_JUMP,         /* J, JAL, JR, JALR */
    MIPS_CLASS_LOAD,         /* LB..LWR */
    MIPS_CLASS_STORE,        /* SB..SWR */
    MIPS_CLASS_COP0,
    MIPS_CLASS_COP2,         /* register moves and commands */
    MIPS_CLASS_COP2_MEM,     /* LWC2, SWC2 */
    MIPS_CLASS_SYSCALL,
    MIPS_CLASS_BREAK,
    MIPS_CLASS_COP_ABSENT,   /* COP1, COP3, LWC0/1/3, SWC0/1/3: no coprocessor there */
};

/* ---- register roles ---- */
/* bit 0 uses rs, bit 1 uses rt, bit 2 uses rd, bit 3 writes r31. A field is
   flagged only when the instruction reads or writes that register; where
   rd is flagged the instruction writes it (mips_gpr_dest), so a field the
   encoding leaves unused must not be flagged: it would cancel a load in
   flight to that register. */
enum : uint8_t { MIPS_ROLE_RS = 1, MIPS_ROLE_RT = 2, MIPS_ROLE_RD = 4, MIPS_ROLE_R31 = 8 };

struct MipsRoleTables {
    uint8_t special[64];
    uint8_t op[64];
};

constexpr MipsRoleTables mips_make_role_tables() {
    MipsRoleTables t{};
    const uint8_t rs = MIPS_ROLE_RS, rt = MIPS_ROLE_RT, rd = MIPS_ROLE_RD;
    t.special[MIPS_FN_SLL] = t.special[MIPS_FN_SRL] = t.special[MIPS_FN_SRA] = rt | rd;
    t.special[MIPS_FN_SLLV] = t.special[MIPS_FN_SRLV] = t.special[MIPS_FN_SRAV] = rs | rt | rd;
    // JR's rd field is unused: only JALR writes it (the link)
    t.special[MIPS_FN_JR] = rs;
    t.special[MIPS_FN_JALR] = rs | rd;
    t.special[MIPS_FN_MFHI] = t.special[MIPS_FN_MFLO] = rd;
    t.special[MIPS_FN_MTHI] = t.special[MIPS_FN_MTLO] = rs;
    for (uint32_t f = MIPS_FN_MULT; f <= MIPS_FN_DIVU; ++f) t.special[f] = rs | rt;
    for (uint32_t f = MIPS_FN_ADD; f <= MIPS_FN_NOR; ++f) t.special[f] = rs | rt | rd;
    t.special[MIPS_FN_SLT] = t.special[MIPS_FN_SLTU] = rs | rt | rd;

    t.op[MIPS_OP_REGIMM] = t.op[MIPS_OP_BLEZ] = t.op[MIPS_OP_BGTZ] = rs;
    t.op[MIPS_OP_JAL] = MIPS_ROLE_R31;
    t.op[MIPS_OP_BEQ] = t.op[MIPS_OP_BNE] = rs | rt;
    for (uint32_t o = MIPS_OP_ADDI; o <= MIPS_OP_XORI; ++o) t.op[o] = rs | rt;
    t.op[MIPS_OP_LUI] = rt;
    for (uint32_t o = MIPS_OP_LB; o <= MIPS_OP_LWR; ++o) t.op[o] = rs;
    t.op[MIPS_OP_SB] = t.op[MIPS_OP_SH] = t.op[MIPS_OP_SWL] = t.op[MIPS_OP_SW] = t.op[MIPS_OP_SWR] = rs | rt;
    return t;
}

// In a namespace, so the one shared copy is an ordinary C++ inline variable
// under every compiler (clang gives a global-namespace one a plain weak name).
namespace psx {
inline constexpr MipsRoleTables mips_role_tables = mips_make_role_tables();
}

/* Role byte of an instruction word (SPECIAL through its function table,
   BLTZAL/BGEZAL with the r31 flag added). */
constexpr uint8_t mips_roles(uint32_t w) {
    const uint32_t op = mips_op(w);
    if (op == MIPS_OP_SPECIAL) return psx::mips_role_tables.special[mips_funct(w)];
    uint8_t r = psx::mips_role_tables.op[op];
    if (op == MIPS_OP_REGIMM && mips_regimm_links(w))
        r |= MIPS_ROLE_R31;
    return r;
}

/* Register mask from a role byte: bit rs / rt / rd / 31 as flagged, bit 0
   always clear. This is the mask the per-instruction timing step takes. */
constexpr uint32_t mips_role_mask(uint32_t w, uint8_t roles) {
    const uint32_t m = ((uint32_t)(roles & 1u) << mips_rs(w)) | ((uint32_t)((roles >> 1) & 1u) << mips_rt(w)) |
                       ((uint32_t)((roles >> 2) & 1u) << mips_rd(w)) | ((uint32_t)((roles >> 3) & 1u) << 31);
    return m & ~1u;
}
constexpr uint32_t mips_step_mask(uint32_t w) { return mips_role_mask(w, mips_roles(w)); }

/* ---- classification ---- */
constexpr MipsClass mips_classify(uint32_t w) {
    const uint32_t op = mips_op(w);
    switch (op) {
    case MIPS_OP_SPECIAL:
        switch (mips_funct(w)) {
        case MIPS_FN_SLL: case MIPS_FN_SRL: case MIPS_FN_SRA:
        case MIPS_FN_SLLV: case MIPS_FN_SRLV: case MIPS_FN_SRAV:
        case MIPS_FN_ADD: case MIPS_FN_ADDU: case MIPS_FN_SUB: case MIPS_FN_SUBU:
        case MIPS_FN_AND: case MIPS_FN_OR: case MIPS_FN_XOR: case MIPS_FN_NOR:
        case MIPS_FN_SLT: case MIPS_FN_SLTU:
            return MIPS_CLASS_ALU;
        case MIPS_FN_JR: case MIPS_FN_JALR: return MIPS_CLASS_JUMP;
        case MIPS_FN_SYSCALL: return MIPS_CLASS_SYSCALL;
        case MIPS_FN_BREAK: return MIPS_CLASS_BREAK;
        case MIPS_FN_MFHI: case MIPS_FN_MTHI: case MIPS_FN_MFLO: case MIPS_FN_MTLO: return MIPS_CLASS_HILO;
        case MIPS_FN_MULT: case MIPS_FN_MULTU: case MIPS_FN_DIV: case MIPS_FN_DIVU: return MIPS_CLASS_MULDIV;
        default: return MIPS_CLASS_INVALID;
        }
    case MIPS_OP_REGIMM: return MIPS_CLASS_BRANCH;
    case MIPS_OP_J: case MIPS_OP_JAL: return MIPS_CLASS_JUMP;
    case MIPS_OP_BEQ: case MIPS_OP_BNE: case MIPS_OP_BLEZ: case MIPS_OP_BGTZ: return MIPS_CLASS_BRANCH;
    case MIPS_OP_ADDI: case MIPS_OP_ADDIU: case MIPS_OP_SLTI: case MIPS_OP_SLTIU:
    case MIPS_OP_ANDI: case MIPS_OP_ORI: case MIPS_OP_XORI: case MIPS_OP_LUI:
        return MIPS_CLASS_ALU;
    case MIPS_OP_COP0: {
        const uint32_t rs = mips_rs(w);
        if (rs == MIPS_COP_MF || rs == MIPS_COP_MT) return MIPS_CLASS_COP0;
        if (rs == 0x10 && mips_funct(w) == MIPS_COP0_RFE_FUNCT) return MIPS_CLASS_COP0;
        return MIPS_CLASS_INVALID;
    }
    case MIPS_OP_COP2: {
        const uint32_t rs = mips_rs(w);
        if (rs >= 0x10 || rs == MIPS_COP_MF || rs == MIPS_COP_CF || rs == MIPS_COP_MT || rs == MIPS_COP_CT)
            return MIPS_CLASS_COP2;
        return MIPS_CLASS_INVALID;
    }
    case MIPS_OP_LB: case MIPS_OP_LH: case MIPS_OP_LWL: case MIPS_OP_LW:
    case MIPS_OP_LBU: case MIPS_OP_LHU: case MIPS_OP_LWR:
        return MIPS_CLASS_LOAD;
    case MIPS_OP_SB: case MIPS_OP_SH: case MIPS_OP_SWL: case MIPS_OP_SW: case MIPS_OP_SWR:
        return MIPS_CLASS_STORE;
    case MIPS_OP_LWC2: case MIPS_OP_SWC2: return MIPS_CLASS_COP2_MEM;
    case MIPS_OP_COP1: case MIPS_OP_COP3:
    case MIPS_OP_LWC0: case MIPS_OP_LWC1: case MIPS_OP_LWC3:
    case MIPS_OP_SWC0: case MIPS_OP_SWC1: case MIPS_OP_SWC3:
        return MIPS_CLASS_COP_ABSENT;
    default: return MIPS_CLASS_INVALID;
    }
}

/* Loads that write a general register (LB..LWR). */
constexpr bool mips_is_gpr_load(uint32_t w) { return mips_op(w) >= MIPS_OP_LB && mips_op(w) <= MIPS_OP_LWR; }

/* The general register an instruction writes (0: none): rd of SPECIAL ALU,
   JALR and MFHI/MFLO; rt of immediate ALU ops, LUI, loads and the MFC/CFC
   moves; r31 of JAL and the linking REGIMM branches. */
constexpr uint32_t mips_gpr_dest(uint32_t w) {
    const uint32_t op = mips_op(w);
    if (op == MIPS_OP_SPECIAL) return (psx::mips_role_tables.special[mips_funct(w)] & MIPS_ROLE_RD) ? mips_rd(w) : 0u;
    if (op == MIPS_OP_REGIMM) return mips_regimm_links(w) ? 31u : 0u;
    if (op == MIPS_OP_JAL) return 31u;
    if ((op >= MIPS_OP_ADDI && op <= MIPS_OP_LUI) || (op >= MIPS_OP_LB && op <= MIPS_OP_LWR)) return mips_rt(w);
    if ((op == MIPS_OP_COP0 || op == MIPS_OP_COP2) && (mips_rs(w) == MIPS_COP_MF || mips_rs(w) == MIPS_COP_CF))
        return mips_rt(w);
    return 0u;
}

/* Words that may not sit in a branch delay slot: REGIMM, J, JAL, BEQ, BNE,
   BLEZ, BGTZ and SPECIAL JR/JALR. */
constexpr bool mips_is_control_transfer(uint32_t w) {
    const uint32_t op = mips_op(w);
    if (op >= MIPS_OP_REGIMM && op <= MIPS_OP_BGTZ) return true;
    return op == MIPS_OP_SPECIAL && (mips_funct(w) == MIPS_FN_JR || mips_funct(w) == MIPS_FN_JALR);
}

/* Cheap plausibility test for a word at a dispatch target: accepted SPECIAL
   function codes, the usual REGIMM forms (rt 0/1/16/17), and a set of
   primary opcodes.
   Not a full decode: it keeps data words (0xFFFFFFFF, table values) from
   being interpreted as code. */
constexpr bool mips_cheap_decodable(uint32_t w) {
    if (w < 0x04000000u) return ((0xCFF0F0F33DDull >> (w & 0x3Fu)) & 1u) != 0;
    if (mips_op(w) == MIPS_OP_REGIMM) {
        const uint32_t rt = mips_rt(w);
        return rt == 0 || rt == 1 || rt == 16 || rt == 17;
    }
    return ((0x5054F7F0005FFFCull >> mips_op(w)) & 1u) != 0;
}

#endif /* PSX_MIPS_DECODER_H */
