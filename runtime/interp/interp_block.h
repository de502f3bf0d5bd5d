// Internal: straight-line blocks of the interpreter's fast path. A block is
// the run of fast-path instructions from one start PC to the end of its
// page, the next function entry or the first other kind, with the control
// transfer that ends it and its delay slot, decoded once and kept per start
// PC. Every word is compared with guest memory before it runs, so code
// rewritten by stores (the block's own included) or DMA is never run from a
// stale copy; a change of the game table or RAM size empties the cache. A
// block whose words are all marked executed and cached runs without those
// marks and cache tests until something may have cleared or written them,
// its words compared with RAM all at once where it starts warm and again
// after anything that may have written RAM.
#pragma once
#include <stdint.h>

#include "interp/interp_fast.h"

constexpr uint32_t INTERP_BLOCK_OPS = 30;   // sequential instructions at most
constexpr uint32_t INTERP_BLOCK_ROWS = 2048; // power of two

struct InterpBlock {
    uint32_t pc;     // start PC; an odd value never matches
    uint8_t n;       // sequential instructions in ops
    uint8_t branch;  // ops[n] is a control transfer and ops[n + 1] its delay slot
    InterpDecoded ops[INTERP_BLOCK_OPS + 2];
    uint32_t words[INTERP_BLOCK_OPS + 2]; // ops' words side by side, compared with RAM at once
    // the stretch of warm running in which the block was last found warm
    // (its words in RAM, marked executed and cached) and the service epoch
    // then: warm again while both stand; 0 = none
    uint64_t warm_seq;
    uint32_t warm_epoch;
};

extern InterpBlock g_interp_blocks[INTERP_BLOCK_ROWS];

// Empties the block cache.
void interp_block_clear(void);

// Block runner results (bits of *out).
constexpr uint32_t INTERP_RUN_RECHECK = 1;  // the next PC needs the caller's checks
constexpr uint32_t INTERP_RUN_TRANSFER = 2; // a control transfer ran: cpu->pc holds the next PC
