// One decoded guest instruction as the generator needs it: the operation,
// its fields, its control-flow class and the register mask of its timing step.
#pragma once
#include <cstdint>

enum class CgOp : uint8_t {
    Invalid,
    Sll, Srl, Sra, Sllv, Srlv, Srav,
    Jr, Jalr, Syscall, Break,
    Mfhi, Mthi, Mflo, Mtlo, Mult, Multu, Div, Divu,
    Add, Addu, Sub, Subu, And, Or, Xor, Nor, Slt, Sltu,
    Bltz, Bgez, Bltzal, Bgezal,
    J, Jal, Beq, Bne, Blez, Bgtz,
    Addi, Addiu, Slti, Sltiu, Andi, Ori, Xori, Lui,
    Mfc0, Mtc0, Rfe,
    Mfc2, Cfc2, Mtc2, Ctc2, Gte,
    Lb, Lh, Lwl, Lw, Lbu, Lhu, Lwr,
    Sb, Sh, Swl, Sw, Swr,
    Lwc2, Swc2,
    CopAbsent, // COP1/COP3, LWC0/1/3, SWC0/1/3: no coprocessor attached
};

enum class CgFlow : uint8_t {
    None,       // falls through
    Branch,     // conditional, delay slot, target or PC + 8
    BranchLink, // BLTZAL/BGEZAL: conditional call
    Jump,       // J
    Call,       // JAL
    JumpReg,    // JR
    CallReg,    // JALR
    Trap,       // BREAK, reserved instruction: the function ends here
};

struct CgInsn {
    uint32_t pc = 0;
    uint32_t word = 0;
    CgOp op = CgOp::Invalid;
    uint8_t rs = 0, rt = 0, rd = 0, sa = 0;
    int32_t simm = 0;     // sign-extended immediate
    uint32_t uimm = 0;    // zero-extended immediate
    uint32_t target = 0;  // branch / jump target (KUSEG form)
    uint32_t code = 0;    // SYSCALL/BREAK 20-bit code
    CgFlow flow = CgFlow::None;
    uint32_t mask = 0;    // register mask of the timing step
};

CgInsn cg_decode(uint32_t pc, uint32_t word);
const char* cg_op_name(CgOp op);

inline bool cg_is_transfer(const CgInsn& i)
{
    return i.flow != CgFlow::None && i.flow != CgFlow::Trap;
}
inline bool cg_has_delay_slot(const CgInsn& i) { return cg_is_transfer(i); }
// Whose effect reads and writes guest registers only (HI/LO included).
inline bool cg_is_register_only(CgOp op)
{
    switch (op) {
    case CgOp::Add: case CgOp::Sub: case CgOp::Addi:
    case CgOp::Sll: case CgOp::Srl: case CgOp::Sra: case CgOp::Sllv: case CgOp::Srlv: case CgOp::Srav:
    case CgOp::Addu: case CgOp::Subu: case CgOp::And: case CgOp::Or: case CgOp::Xor: case CgOp::Nor:
    case CgOp::Slt: case CgOp::Sltu: case CgOp::Addiu: case CgOp::Slti: case CgOp::Sltiu: case CgOp::Andi:
    case CgOp::Ori: case CgOp::Xori: case CgOp::Lui: case CgOp::Mthi: case CgOp::Mtlo:
        return true;
    default: return false;
    }
}
inline bool cg_is_load(CgOp op)
{
    return op == CgOp::Lb || op == CgOp::Lh || op == CgOp::Lw || op == CgOp::Lbu ||
           op == CgOp::Lhu || op == CgOp::Lwl || op == CgOp::Lwr;
}
