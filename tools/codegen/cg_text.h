// Text pieces every emitter of the generator spells the same way: guest
// addresses as eight hex digits, constants, guest registers and labels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string cg_hex8(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
// a constant of the emitted code
inline std::string cg_k(uint32_t v) { return "0x" + cg_hex8(v) + "u"; }
// guest register r as the emitted code names it; r0 reads as the constant
// (its writes are never emitted), which spares the move idiom a load
inline std::string cg_gpr(unsigned r) { return r == 0 ? "0u" : "ctx->gpr[" + std::to_string(r) + "]"; }
// the label of the block at guest address a
inline std::string cg_label(uint32_t a) { return "L_" + cg_hex8(a); }
