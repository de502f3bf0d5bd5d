// Decoding into the per-PC cache of the interpreter's fast path.
#include "interp/interp_decoded.h"

#include <string.h>

#include "core/psx_game_table.h"
#include "interp/interp_block.h"
#include "interp/interp_pc_hooks.h"
#include "psx_memory.h"
#include "psx_mips_decoder.h"

// Turns an instruction word at a guest PC into a row of a direct-mapped table, so the fast path
// need not decode it again. The inline lookup in the header compares PC and word and calls
// interp_decode_fill on a mismatch. That picks a kind and immediate through decode_kind, falls
// back to the general kind where the fast path cannot serve, and adds entry flags and bitmap
// position. Those last two depend on the game table and the RAM size, so interp_decoded_sync_table
// has to run after either changes and before rows are used again.
InterpDecoded g_interp_decoded[INTERP_DECODED_ROWS];
uint32_t g_interp_decoded_table_gen = 0;

namespace {
uint32_t s_ram_size = 0; // RAM size the executed-bitmap bits were computed for
}

namespace {

// Loads run from the BIOS ROM window or the kernel area use the load-delay
// slot of the general path.
bool delayed_load_area(uint32_t pc) {
    const uint32_t phys = pc & 0x1FFFFFFFu;
    // The unsigned subtraction wraps for addresses below the window, so one compare tests both
    // ends. The second mask ignores the segment bits: 0x8000FFFC is in the kernel area, 0x80010000
    // is not.
    return (phys - 0x1FC00000u) < 0x80000u || (pc & 0x1FFF0000u) == 0;
}

uint8_t special_kind(uint32_t w) {
    switch (mips_funct(w)) {
    case MIPS_FN_SLL: return INTERP_K_SLL;
    case MIPS_FN_SRL: return INTERP_K_SRL;
    case MIPS_FN_SRA: return INTERP_K_SRA;
    case MIPS_FN_SLLV: return INTERP_K_SLLV;
    case MIPS_FN_SRLV: return INTERP_K_SRLV;
    case MIPS_FN_SRAV: return INTERP_K_SRAV;
    case MIPS_FN_JR: return INTERP_K_JR;
    case MIPS_FN_MFHI: return INTERP_K_MFHI;
    case MIPS_FN_MFLO: return INTERP_K_MFLO;
    case MIPS_FN_MTHI: return INTERP_K_MTHI;
    case MIPS_FN_MTLO: return INTERP_K_MTLO;
    case MIPS_FN_MULT: return INTERP_K_MULT;
    case MIPS_FN_MULTU: return INTERP_K_MULTU;
    case MIPS_FN_DIV: return INTERP_K_DIV;
    case MIPS_FN_DIVU: return INTERP_K_DIVU;
    case MIPS_FN_ADD: case MIPS_FN_ADDU: return INTERP_K_ADDU; // ADD never traps here
    case MIPS_FN_SUB: case MIPS_FN_SUBU: return INTERP_K_SUBU;
    case MIPS_FN_AND: return INTERP_K_AND;
    case MIPS_FN_OR: return INTERP_K_OR;
    case MIPS_FN_XOR: return INTERP_K_XOR;
    case MIPS_FN_NOR: return INTERP_K_NOR;
    case MIPS_FN_SLT: return INTERP_K_SLT;
    case MIPS_FN_SLTU: return INTERP_K_SLTU;
    // JALR is not listed above, so it lands here with the other unlisted functions.
    default: return INTERP_K_GENERAL;
    }
}

uint8_t decode_kind(uint32_t pc, uint32_t w, uint32_t* imm) {
    const uint32_t op = mips_op(w);
    *imm = mips_simm(w);
    switch (op) {
    case MIPS_OP_SPECIAL: *imm = mips_shamt(w); return special_kind(w);
    case MIPS_OP_REGIMM:
        *imm = mips_branch_target(pc, w);
        // The linking forms also write a return address, which the plain BLTZ and BGEZ kinds have
        // no place for.
        if (mips_regimm_links(w)) return INTERP_K_GENERAL;
        return mips_regimm_bgez(w) ? INTERP_K_BGEZ : INTERP_K_BLTZ;
    case MIPS_OP_J: *imm = mips_jump_target(pc, w); return INTERP_K_J;
    case MIPS_OP_BEQ: *imm = mips_branch_target(pc, w); return INTERP_K_BEQ;
    case MIPS_OP_BNE: *imm = mips_branch_target(pc, w); return INTERP_K_BNE;
    case MIPS_OP_BLEZ: *imm = mips_branch_target(pc, w); return INTERP_K_BLEZ;
    case MIPS_OP_BGTZ: *imm = mips_branch_target(pc, w); return INTERP_K_BGTZ;
    case MIPS_OP_ADDI: case MIPS_OP_ADDIU: return INTERP_K_ADDIU; // ADDI never traps here
    case MIPS_OP_SLTI: return INTERP_K_SLTI;
    case MIPS_OP_SLTIU: return INTERP_K_SLTIU;
    case MIPS_OP_ANDI: *imm = mips_uimm(w); return INTERP_K_ANDI;
    case MIPS_OP_ORI: *imm = mips_uimm(w); return INTERP_K_ORI;
    case MIPS_OP_XORI: *imm = mips_uimm(w); return INTERP_K_XORI;
    // Shifted once here: an operand of 0x8001 is stored as 0x80010000.
    case MIPS_OP_LUI: *imm = mips_uimm(w) << 16; return INTERP_K_LUI;
    case MIPS_OP_LB: case MIPS_OP_LBU: case MIPS_OP_LH: case MIPS_OP_LHU: case MIPS_OP_LW:
        // This makes the kind depend on the PC as well as the word, so a row must not be reused
        // for the same word elsewhere.
        if (delayed_load_area(pc)) return INTERP_K_GENERAL;
        return op == MIPS_OP_LB ? INTERP_K_LB : op == MIPS_OP_LBU ? INTERP_K_LBU : op == MIPS_OP_LH ? INTERP_K_LH
             : op == MIPS_OP_LHU ? INTERP_K_LHU : INTERP_K_LW;
    case MIPS_OP_SB: return INTERP_K_SB;
    case MIPS_OP_SH: return INTERP_K_SH;
    case MIPS_OP_SW: return INTERP_K_SW;
    default: return INTERP_K_GENERAL;
    }
}

} // namespace

const InterpDecoded& interp_decode_fill(uint32_t pc, uint32_t word) {
    // PCs 64 KB apart share a row (0x80010000 and 0x80020000 both use row 0), and the newer one
    // replaces the older. The returned reference points into the table, so its contents last only
    // until the next fill of that row or a clear.
    InterpDecoded& e = g_interp_decoded[(pc >> 2) & (INTERP_DECODED_ROWS - 1)];
    uint32_t imm = 0;
    uint8_t kind = decode_kind(pc, word, &imm);
    // a hooked instruction takes the general path, which calls its hooks
    if (__builtin_expect(g_interp_pc_hooks_armed != 0, 0) && interp_pc_hooks_at(pc, word)) kind = INTERP_K_GENERAL;
    uint8_t flags = 0;
    if (psx_game_is_function_entry(pc)) {
        flags |= INTERP_F_FN_ENTRY;
    } else {
        static const uint32_t kSegments[3] = {0x00000000u, 0x80000000u, 0xA0000000u};
        for (const uint32_t seg : kSegments) {
            const uint32_t alias = (pc & 0x1FFFFFFFu) | seg;
            if (alias != pc && psx_game_is_function_entry(alias)) flags |= INTERP_F_SEG_ALIAS;
        }
    }
    // the step mask names at most rs, rt and rd
    uint8_t clr[3] = {0, 0, 0};
    uint32_t n = 0;
    // Takes the set bits lowest first, dropping r0: a mask with bits 4 and 29 gives 4, 29, 0. A
    // fourth register would not fit clr, so such a word goes to the general path.
    for (uint32_t m = mips_step_mask(word) & ~1u; m != 0; m &= m - 1) {
        if (n == 3) {
            kind = INTERP_K_GENERAL;
            break;
        }
        clr[n++] = (uint8_t)__builtin_ctz(m);
    }
    const uint32_t phys = pc & 0x1FFFFFFFu;
    // At 0x80010084 the bitmap word is 0x201 and the bit is 1 << 1. The word number is computed
    // for PCs outside RAM too and means something only when the bit is non-zero.
    const bool markable = phys < g_psx_ram_size && (pc & 3u) == 0;
    e = InterpDecoded{pc,
                      word,
                      mips_step_mask(word),
                      imm,
                      phys >> 7,
                      markable ? 1u << ((phys >> 2) & 31u) : 0u,
                      kind,
                      (uint8_t)mips_rs(word),
                      (uint8_t)mips_rt(word),
                      (uint8_t)mips_rd(word),
                      flags,
                      {clr[0], clr[1], clr[2]}};
    return e;
}

void interp_decoded_clear(void) {
    // No aligned PC equals 1, so the next lookup of each row misses; the other fields may stay
    // stale.
    for (InterpDecoded& e : g_interp_decoded) e.pc = 1;
    interp_block_clear(); // blocks hold copies of the rows
}

void interp_decoded_sync_table(void) {
    const uint32_t gen = psx_game_table_generation();
    // The RAM size counts because it decides which PCs get a bitmap bit.
    if (gen == g_interp_decoded_table_gen && s_ram_size == g_psx_ram_size) return;
    interp_decoded_clear();
    g_interp_decoded_table_gen = gen;
    s_ram_size = g_psx_ram_size;
}
