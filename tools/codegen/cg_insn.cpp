// Instruction decoding for the generator over the shared MIPS decoder, so the
// generator, the interpreter and the dispatch loop agree on every word.
// Step masks come from the shared register-role tables with r0's bit kept:
// a step ignores it, but a load's mask names its base register even when
// that is r0 (the fast path clears load_stall[0] then, not entry 32).
#include "cg_insn.h"

#include "psx_mips_decoder.h"

// Turns the roles of a word's register fields into a bit set, bit n for register n. With roles RS
// and RT, rs 4 and rt 5 give 0x30; the same register in two roles sets one bit. The R31 role
// covers a link register that no field of the word names.
static uint32_t step_mask(uint32_t w)
{
    const uint8_t roles = mips_roles(w);
    uint32_t m = 0;
    if (roles & MIPS_ROLE_RS) m |= 1u << mips_rs(w);
    if (roles & MIPS_ROLE_RT) m |= 1u << mips_rt(w);
    if (roles & MIPS_ROLE_RD) m |= 1u << mips_rd(w);
    if (roles & MIPS_ROLE_R31) m |= 1u << 31;
    return m;
}

// Maps the function field of a SPECIAL word. SLTU is the default, so an undefined function code
// would also come out as SLTU; cg_decode keeps such words away by classifying first.
static CgOp special_op(uint32_t w)
{
    switch (mips_funct(w)) {
    case MIPS_FN_SLL: return CgOp::Sll;
    case MIPS_FN_SRL: return CgOp::Srl;
    case MIPS_FN_SRA: return CgOp::Sra;
    case MIPS_FN_SLLV: return CgOp::Sllv;
    case MIPS_FN_SRLV: return CgOp::Srlv;
    case MIPS_FN_SRAV: return CgOp::Srav;
    case MIPS_FN_JR: return CgOp::Jr;
    case MIPS_FN_JALR: return CgOp::Jalr;
    case MIPS_FN_SYSCALL: return CgOp::Syscall;
    case MIPS_FN_BREAK: return CgOp::Break;
    case MIPS_FN_MFHI: return CgOp::Mfhi;
    case MIPS_FN_MTHI: return CgOp::Mthi;
    case MIPS_FN_MFLO: return CgOp::Mflo;
    case MIPS_FN_MTLO: return CgOp::Mtlo;
    case MIPS_FN_MULT: return CgOp::Mult;
    case MIPS_FN_MULTU: return CgOp::Multu;
    case MIPS_FN_DIV: return CgOp::Div;
    case MIPS_FN_DIVU: return CgOp::Divu;
    case MIPS_FN_ADD: return CgOp::Add;
    case MIPS_FN_ADDU: return CgOp::Addu;
    case MIPS_FN_SUB: return CgOp::Sub;
    case MIPS_FN_SUBU: return CgOp::Subu;
    case MIPS_FN_AND: return CgOp::And;
    case MIPS_FN_OR: return CgOp::Or;
    case MIPS_FN_XOR: return CgOp::Xor;
    case MIPS_FN_NOR: return CgOp::Nor;
    case MIPS_FN_SLT: return CgOp::Slt;
    default: return CgOp::Sltu;
    }
}

// Maps the other opcodes, with the same reliance on cg_decode: the last valid choice of each
// switch is its default (BGEZAL, RFE, CTC2, SWC2). When adding an operation, give it its own case,
// or it will silently decode as one of these.
static CgOp primary_op(uint32_t w)
{
    switch (mips_op(w)) {
    case MIPS_OP_REGIMM:
        switch (mips_regimm_kind(w)) {
        case MIPS_RI_BLTZ: return CgOp::Bltz;
        case MIPS_RI_BGEZ: return CgOp::Bgez;
        case MIPS_RI_BLTZAL: return CgOp::Bltzal;
        default: return CgOp::Bgezal;
        }
    case MIPS_OP_J: return CgOp::J;
    case MIPS_OP_JAL: return CgOp::Jal;
    case MIPS_OP_BEQ: return CgOp::Beq;
    case MIPS_OP_BNE: return CgOp::Bne;
    case MIPS_OP_BLEZ: return CgOp::Blez;
    case MIPS_OP_BGTZ: return CgOp::Bgtz;
    case MIPS_OP_ADDI: return CgOp::Addi;
    case MIPS_OP_ADDIU: return CgOp::Addiu;
    case MIPS_OP_SLTI: return CgOp::Slti;
    case MIPS_OP_SLTIU: return CgOp::Sltiu;
    case MIPS_OP_ANDI: return CgOp::Andi;
    case MIPS_OP_ORI: return CgOp::Ori;
    case MIPS_OP_XORI: return CgOp::Xori;
    case MIPS_OP_LUI: return CgOp::Lui;
    case MIPS_OP_COP0:
        switch (mips_rs(w)) {
        case MIPS_COP_MF: return CgOp::Mfc0;
        case MIPS_COP_MT: return CgOp::Mtc0;
        default: return CgOp::Rfe;
        }
    case MIPS_OP_COP2:
        // Must come before the switch: with the top bit of the rs field set, the word is a
        // coprocessor command and the field's lower bits belong to that command, not to a register
        // move.
        if (mips_rs(w) >= 0x10)
            return CgOp::Gte;
        switch (mips_rs(w)) {
        case MIPS_COP_MF: return CgOp::Mfc2;
        case MIPS_COP_CF: return CgOp::Cfc2;
        case MIPS_COP_MT: return CgOp::Mtc2;
        default: return CgOp::Ctc2;
        }
    case MIPS_OP_LB: return CgOp::Lb;
    case MIPS_OP_LH: return CgOp::Lh;
    case MIPS_OP_LWL: return CgOp::Lwl;
    case MIPS_OP_LW: return CgOp::Lw;
    case MIPS_OP_LBU: return CgOp::Lbu;
    case MIPS_OP_LHU: return CgOp::Lhu;
    case MIPS_OP_LWR: return CgOp::Lwr;
    case MIPS_OP_SB: return CgOp::Sb;
    case MIPS_OP_SH: return CgOp::Sh;
    case MIPS_OP_SWL: return CgOp::Swl;
    case MIPS_OP_SW: return CgOp::Sw;
    case MIPS_OP_SWR: return CgOp::Swr;
    case MIPS_OP_LWC2: return CgOp::Lwc2;
    default: return CgOp::Swc2;
    }
}

// Decodes in four steps that build on each other: raw fields, operation, control flow, then the
// final step mask. Fields are filled for every word whatever its format, so rd or the immediates
// may hold bits that mean nothing for the operation; read them only after looking at op.
CgInsn cg_decode(uint32_t pc, uint32_t w)
{
    CgInsn i;
    i.pc = pc;
    i.word = w;
    i.rs = uint8_t(mips_rs(w));
    i.rt = uint8_t(mips_rt(w));
    i.rd = uint8_t(mips_rd(w));
    i.sa = uint8_t(mips_shamt(w));
    i.uimm = mips_uimm(w);
    i.simm = int32_t(mips_simm(w));
    i.code = mips_code20(w) & 0xFFFFFu;
    i.mask = step_mask(w);

    // Classified before the operation is chosen, because special_op and primary_op have no answer
    // for an invalid word.
    const MipsClass cls = mips_classify(w);
    switch (cls) {
    case MIPS_CLASS_INVALID: i.op = CgOp::Invalid; break; // raises the Reserved Instruction exception
    case MIPS_CLASS_COP_ABSENT: i.op = CgOp::CopAbsent; break;
    default: i.op = mips_op(w) == MIPS_OP_SPECIAL ? special_op(w) : primary_op(w); break;
    }

    // Operations not listed keep flow None and target 0, meaning they fall through to the next
    // word.
    switch (i.op) {
    case CgOp::Bltz: case CgOp::Bgez: case CgOp::Beq: case CgOp::Bne: case CgOp::Blez: case CgOp::Bgtz:
        i.flow = CgFlow::Branch;
        // Branch offsets count words from the delay slot: at 0x10000 an offset of 3 leads to
        // 0x10004 + 12 = 0x10010.
        i.target = mips_branch_target(pc, w);
        break;
    case CgOp::Bltzal: case CgOp::Bgezal:
        // Kept apart from Branch because these also write the return address.
        i.flow = CgFlow::BranchLink;
        i.target = mips_branch_target(pc, w);
        break;
    case CgOp::J: i.flow = CgFlow::Jump; i.target = mips_jump_target(pc, w); break;
    case CgOp::Jal: i.flow = CgFlow::Call; i.target = mips_jump_target(pc, w); break;
    // No target is set for the register forms, since the address is known only when the code runs.
    case CgOp::Jr: i.flow = CgFlow::JumpReg; break;
    case CgOp::Jalr: i.flow = CgFlow::CallReg; break;
    // SYSCALL and an absent coprocessor are not listed, so translation goes on after them, while
    // these two end the function.
    case CgOp::Break: case CgOp::Invalid: i.flow = CgFlow::Trap; break;
    default: break;
    }
    // coprocessor, system and trap instructions step with an empty mask
    if (cls == MIPS_CLASS_COP0 || cls == MIPS_CLASS_COP2 || cls == MIPS_CLASS_COP2_MEM || cls == MIPS_CLASS_COP_ABSENT ||
        cls == MIPS_CLASS_SYSCALL || cls == MIPS_CLASS_BREAK || cls == MIPS_CLASS_INVALID)
        i.mask = 0;
    return i;
}

// Looks the name up by the enum's numeric value, so the table must follow the order of CgOp
// exactly: 0 is "invalid", 1 is "sll", and Gte appears as "cop2". A new operation needs its name
// at the same position; otherwise the names after it shift, and the last one reads past the table.
const char* cg_op_name(CgOp op)
{
    static const char* names[] = {
        "invalid", "sll", "srl", "sra", "sllv", "srlv", "srav", "jr", "jalr", "syscall", "break",
        "mfhi", "mthi", "mflo", "mtlo", "mult", "multu", "div", "divu", "add", "addu", "sub",
        "subu", "and", "or", "xor", "nor", "slt", "sltu", "bltz", "bgez", "bltzal", "bgezal",
        "j", "jal", "beq", "bne", "blez", "bgtz", "addi", "addiu", "slti", "sltiu", "andi",
        "ori", "xori", "lui", "mfc0", "mtc0", "rfe", "mfc2", "cfc2", "mtc2", "ctc2",
        "cop2", "lb", "lh", "lwl", "lw", "lbu", "lhu", "lwr", "sb", "sh", "swl", "sw", "swr",
        "lwc2", "swc2", "cop-absent",
    };
    return names[unsigned(op)];
}
