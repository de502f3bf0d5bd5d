// Test support for the interpreter: encodings of the few MIPS instructions
// the tests write into guest RAM themselves, and an interrupt handler that
// acknowledges every line and returns to EPC.
#pragma once
#include <stdint.h>

#include "interp_support.h"

constexpr uint32_t addiu(uint32_t rt, uint32_t rs, int32_t imm) {
    return (0x09u << 26) | (rs << 21) | (rt << 16) | ((uint32_t)imm & 0xFFFFu);
}
constexpr uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | (rd << 11) | 0x21u; }
constexpr uint32_t lui(uint32_t rt, uint32_t imm) { return (0x0Fu << 26) | (rt << 16) | imm; }
constexpr uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return (0x0Du << 26) | (rs << 21) | (rt << 16) | imm; }
constexpr uint32_t sw(uint32_t rt, int32_t off, uint32_t base) {
    return (0x2Bu << 26) | (base << 21) | (rt << 16) | ((uint32_t)off & 0xFFFFu);
}
constexpr uint32_t bne(uint32_t rs, uint32_t rt, int32_t words) {
    return (0x05u << 26) | (rs << 21) | (rt << 16) | ((uint32_t)words & 0xFFFFu);
}
constexpr uint32_t jr(uint32_t rs) { return (rs << 21) | 0x08u; }

// The handler at kInterpHandler and the exception vector's jump to it.
constexpr uint32_t kInterpHandler = 0x80120100u;
inline void interp_put_irq_handler() {
    const uint32_t code[] = {
        0x401B7000u,       // mfc0 k1, EPC
        lui(26, 0x1F80),   // k0 = I/O
        sw(0, 0x1070, 26), // I_STAT: every line acknowledged
        jr(27),            // back to EPC
        0x42000010u,       // rfe
    };
    for (uint32_t k = 0; k < 5; ++k) ram_set_word(kInterpHandler + 4 * k, code[k]);
    ram_set_word(0x80000080u, lui(26, kInterpHandler >> 16));
    ram_set_word(0x80000084u, addiu(26, 26, (int32_t)(kInterpHandler & 0xFFFFu)));
}
