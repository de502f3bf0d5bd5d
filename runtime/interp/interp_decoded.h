// Internal: instructions decoded once per guest PC for the interpreter's
// fast path. An entry holds the word it was decoded from and is used only
// while guest memory still holds that word at that PC, so code rewritten by
// stores or DMA is decoded again the next time it runs; a change of the game
// table (which decides the function-entry flag) empties the cache.
#pragma once
#include <stdint.h>

// What the fast path does with an instruction; INTERP_K_GENERAL goes through
// exec_one_fetched.
enum InterpKind : uint8_t {
    INTERP_K_GENERAL = 0,
    // register-only: their timing steps may be charged together
    INTERP_K_SLL, INTERP_K_SRL, INTERP_K_SRA, INTERP_K_SLLV, INTERP_K_SRLV, INTERP_K_SRAV,
    INTERP_K_ADDU, INTERP_K_SUBU, INTERP_K_AND, INTERP_K_OR, INTERP_K_XOR, INTERP_K_NOR, INTERP_K_SLT, INTERP_K_SLTU,
    INTERP_K_ADDIU, INTERP_K_SLTI, INTERP_K_SLTIU, INTERP_K_ANDI, INTERP_K_ORI, INTERP_K_XORI, INTERP_K_LUI,
    INTERP_K_MTHI, INTERP_K_MTLO,
    // the multiply/divide unit reads the clock
    INTERP_K_MFHI, INTERP_K_MFLO, INTERP_K_MULT, INTERP_K_MULTU, INTERP_K_DIV, INTERP_K_DIVU,
    INTERP_K_LB, INTERP_K_LBU, INTERP_K_LH, INTERP_K_LHU, INTERP_K_LW,
    INTERP_K_SB, INTERP_K_SH, INTERP_K_SW,
    // control transfers from here on
    INTERP_K_BEQ, INTERP_K_BNE, INTERP_K_BLEZ, INTERP_K_BGTZ, INTERP_K_BLTZ, INTERP_K_BGEZ, INTERP_K_J, INTERP_K_JR,
};
constexpr uint8_t INTERP_K_LAST_PLAIN = INTERP_K_MTLO;
constexpr uint8_t INTERP_K_FIRST_BRANCH = INTERP_K_BEQ;

// Entry flags.
constexpr uint8_t INTERP_F_FN_ENTRY = 1; // a row of the game dispatch table starts here
constexpr uint8_t INTERP_F_SEG_ALIAS = 2; // not a row, but the same address in another segment is

struct InterpDecoded {
    uint32_t pc;       // guest PC (all 32 bits); an odd value never matches
    uint32_t word;     // the word decoded
    uint32_t mask;     // register mask of the timing step
    uint32_t imm;      // sign- or zero-extended immediate, shift amount or jump target
    uint32_t exec_wi;  // word of the executed-PC bitmap
    uint32_t exec_bit; // its bit; 0 when the PC is not an aligned RAM address
    uint8_t kind;
    uint8_t rs, rt, rd;
    uint8_t flags;
    uint8_t clr[3];    // registers whose free cycles the step clears (the mask without r0); 0 = none
};

constexpr uint32_t INTERP_DECODED_ROWS = 16384; // power of two

extern InterpDecoded g_interp_decoded[INTERP_DECODED_ROWS];
extern uint32_t g_interp_decoded_table_gen; // game-table registration the flags were computed with

// Fills the row of pc from word.
const InterpDecoded& interp_decode_fill(uint32_t pc, uint32_t word);
// Empties the cache when the registered game table or the RAM size changed.
void interp_decoded_sync_table(void);
// Empties the cache.
void interp_decoded_clear(void);

static inline const InterpDecoded& interp_decoded(uint32_t pc, uint32_t word) {
    const InterpDecoded& e = g_interp_decoded[(pc >> 2) & (INTERP_DECODED_ROWS - 1)];
    if (__builtin_expect(e.pc == pc && e.word == word, 1)) return e;
    return interp_decode_fill(pc, word);
}
