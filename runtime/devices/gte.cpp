// Geometry coprocessor register file and commands.
//
// The register moves are complete. Of the commands only the ones that need
// no matrix or lighting pipeline run here (NCLIP, SQR, AVSZ3, AVSZ4); every
// command records its busy time. The full command set and the precision
// layer come with the geometry coprocessor proper.
#include "devices/gte.h"

#include "psx_timing.h"

namespace {

// Keeps the coprocessor's two register banks in CPUState and runs four commands on them. The D_
// names index gte_data and the C_ names gte_ctrl, so equal numbers such as 29 mean different
// registers. gte_execute clears FLAG, runs the command and charges its time; the set_ helpers
// store results and collect overflow and saturation bits in FLAG through flag_set. Some registers
// are views of others: IRGB and ORGB follow IR1 to IR3, SXYP follows SXY2 and LZCR follows LZCS.
// Writes refresh the stored copies, while reads through gte_read_data work the value out again
// from the source register.
enum : uint32_t {
    D_IR0 = 8, D_IR1 = 9, D_IR2 = 10, D_IR3 = 11,
    D_SXY0 = 12, D_SXY1 = 13, D_SXY2 = 14, D_SXYP = 15,
    D_SZ0 = 16, D_SZ1 = 17, D_SZ2 = 18, D_SZ3 = 19,
    D_MAC0 = 24, D_MAC1 = 25, D_MAC2 = 26, D_MAC3 = 27,
    D_IRGB = 28, D_ORGB = 29, D_LZCS = 30, D_LZCR = 31,
    C_ZSF3 = 29, C_ZSF4 = 30, C_FLAG = 31,
};

constexpr uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }
constexpr uint32_t zext16(uint32_t v) { return v & 0xFFFFu; }

// Leading bits equal to the sign bit; 32 for 0 and for all ones.
uint32_t leading_count(uint32_t v) {
    // Inverting a negative value turns its leading ones into zeros: 0xF0000000 becomes 0x0FFFFFFF,
    // which counts 4. Zero is handled apart because __builtin_clz is undefined for it.
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    return x == 0 ? 32u : (uint32_t)__builtin_clz(x);
}

uint32_t pack_colour(const CPUState* cpu) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        // Dropping seven bits maps 0..0xFFF onto 0..31, and the clamps catch the rest: 0xF80 gives
        // 31, 0x1000 gives 32 and is cut to 31, and negative values give 0.
        int32_t c = (int32_t)cpu->gte_data[D_IR1 + i] >> 7;
        if (c < 0) c = 0;
        if (c > 31) c = 31;
        out |= (uint32_t)c << (5 * i);
    }
    return out;
}

// Has to follow a change to IR1, IR2 or IR3, or the stored IRGB and ORGB no longer match them.
void refresh_colour(CPUState* cpu) {
    const uint32_t c = pack_colour(cpu);
    cpu->gte_data[D_IRGB] = c;
    cpu->gte_data[D_ORGB] = c;
}

// FLAG bit 31 summarises the error bits.
void flag_set(CPUState* cpu, uint32_t bits) {
    // Earlier bits are kept, so one command can report several faults. Bit 31 is masked off and
    // worked out anew each time.
    uint32_t f = (cpu->gte_ctrl[C_FLAG] | bits) & 0x7FFFF000u;
    // The mask covers bits 30 to 23 and 18 to 13. Bits 22 to 19 and 12 are recorded but do not
    // raise bit 31.
    if (f & 0x7F87E000u) f |= 0x80000000u;
    cpu->gte_ctrl[C_FLAG] = f;
}

// MAC0 result with its overflow flags (bits 16 and 15).
void set_mac0(CPUState* cpu, int64_t v) {
    if (v > 0x7FFFFFFFll) flag_set(cpu, 1u << 16);
    else if (v < -0x80000000ll) flag_set(cpu, 1u << 15);
    // MAC0 is not saturated: it keeps the low 32 bits, so 0x80000000 reads back as a negative
    // number with flag bit 16 set.
    cpu->gte_data[D_MAC0] = (uint32_t)(int32_t)v;
}

// OTZ from MAC0 >> 12, saturated to 0..0xFFFF (flag bit 18).
void set_otz(CPUState* cpu, int64_t mac0) {
    int64_t z = mac0 >> 12;
    if (z < 0) { z = 0; flag_set(cpu, 1u << 18); }
    else if (z > 0xFFFF) { z = 0xFFFF; flag_set(cpu, 1u << 18); }
    cpu->gte_data[7] = (uint32_t)z;
}

// IR1..IR3 from MAC1..MAC3 with saturation to -0x8000..0x7FFF (or 0 with lm).
void set_ir_from_mac(CPUState* cpu, bool lm) {
    for (uint32_t i = 0; i < 3; ++i) {
        int32_t v = (int32_t)cpu->gte_data[D_MAC1 + i];
        const int32_t lo = lm ? 0 : -0x8000;
        // The flag is bit 24 for IR1, 23 for IR2 and 22 for IR3. Bit 22 is outside the error
        // summary, so saturating IR3 alone leaves bit 31 clear.
        if (v < lo) { v = lo; flag_set(cpu, 1u << (24 - i)); }
        else if (v > 0x7FFF) { v = 0x7FFF; flag_set(cpu, 1u << (24 - i)); }
        cpu->gte_data[D_IR1 + i] = (uint32_t)v;
    }
    refresh_colour(cpu);
}

void cmd_nclip(CPUState* cpu) {
    auto x = [&](uint32_t r) { return (int64_t)(int16_t)(cpu->gte_data[r] & 0xFFFF); };
    auto y = [&](uint32_t r) { return (int64_t)(int16_t)(cpu->gte_data[r] >> 16); };
    // Twice the signed area of the screen triangle; its sign tells the winding. Points (0,0),
    // (10,0), (0,10) give +100, and swapping the last two gives -100. The sum can pass 32 bits, so
    // it is formed in 64.
    const int64_t v = x(D_SXY0) * y(D_SXY1) + x(D_SXY1) * y(D_SXY2) + x(D_SXY2) * y(D_SXY0) -
                      x(D_SXY0) * y(D_SXY2) - x(D_SXY1) * y(D_SXY0) - x(D_SXY2) * y(D_SXY1);
    set_mac0(cpu, v);
}

void cmd_avsz(CPUState* cpu, bool four) {
    const int64_t zsf = (int16_t)(cpu->gte_ctrl[four ? C_ZSF4 : C_ZSF3] & 0xFFFF);
    int64_t sum = (int64_t)zext16(cpu->gte_data[D_SZ1]) + zext16(cpu->gte_data[D_SZ2]) +
                  zext16(cpu->gte_data[D_SZ3]);
    if (four) sum += zext16(cpu->gte_data[D_SZ0]);
    // With ZSF3 = 1365 and three depths of 300, the product is 1365 * 900 = 1228500, and OTZ
    // becomes 1228500 >> 12 = 299.
    const int64_t mac0 = zsf * sum;
    set_mac0(cpu, mac0);
    // Takes the full product, not the stored MAC0, which may have lost its upper bits.
    set_otz(cpu, mac0);
}

void cmd_sqr(CPUState* cpu, uint32_t command) {
    const uint32_t sf = (command >> 19) & 1u ? 12u : 0u;
    const bool lm = (command >> 10) & 1u;
    for (uint32_t i = 0; i < 3; ++i) {
        const int64_t ir = (int32_t)cpu->gte_data[D_IR1 + i];
        // IR = 0x100 squares to 65536. With the shift, MAC and IR become 16; without it, MAC keeps
        // 65536 and IR saturates to 0x7FFF.
        cpu->gte_data[D_MAC1 + i] = (uint32_t)(int32_t)((ir * ir) >> sf);
    }
    set_ir_from_mac(cpu, lm);
}

} // namespace

void gte_execute(CPUState* cpu, uint32_t command) {
    command &= 0x01FFFFFFu;
    switch (command & 0x3Fu) {
    // FLAG is cleared before each command that runs, since flag_set only adds bits and would
    // otherwise carry over those of the previous one.
    case 0x06: cpu->gte_ctrl[C_FLAG] = 0; cmd_nclip(cpu); break;
    case 0x28: cpu->gte_ctrl[C_FLAG] = 0; cmd_sqr(cpu, command); break;
    case 0x2D: cpu->gte_ctrl[C_FLAG] = 0; cmd_avsz(cpu, false); break;
    case 0x2E: cpu->gte_ctrl[C_FLAG] = 0; cmd_avsz(cpu, true); break;
    default: break; // pipeline commands: not executed by this unit yet
    }
    psx_gte_set(cpu, psx_gte_cmd_latency(command));
}

uint32_t gte_read_data(CPUState* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    switch (reg) {
    case 1: case 3: case 5: case 8: case 9: case 10: case 11:
        return sext16(cpu->gte_data[reg]);
    case 7: case 16: case 17: case 18: case 19:
        return zext16(cpu->gte_data[reg]);
    case D_SXYP: return cpu->gte_data[D_SXY2];
    case D_IRGB: case D_ORGB: return pack_colour(cpu);
    case D_LZCR: return leading_count(cpu->gte_data[D_LZCS]);
    default: return cpu->gte_data[reg];
    }
}

void gte_write_data(CPUState* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    uint32_t* d = cpu->gte_data;
    switch (reg) {
    case 1: case 3: case 5: case 8:
        d[reg] = sext16(value);
        break;
    case 9: case 10: case 11:
        d[reg] = sext16(value);
        refresh_colour(cpu);
        break;
    case 7: case 16: case 17: case 18: case 19:
        d[reg] = zext16(value);
        break;
    case D_SXY0: case D_SXY1:
        d[reg] = value;
        break;
    case D_SXY2:
        d[D_SXY2] = value;
        d[D_SXYP] = value;
        break;
    case D_SXYP:
        // A write here pushes the screen FIFO. The oldest point has to be overwritten first, or
        // the same value would spread through the entries.
        d[D_SXY0] = d[D_SXY1];
        d[D_SXY1] = d[D_SXY2];
        d[D_SXY2] = value;
        d[D_SXYP] = value;
        break;
    case D_IRGB:
        // Undoes the >> 7 of pack_colour: a field of 31 becomes 0xF80, which packs back to 31.
        d[D_IR1] = (value & 0x1Fu) * 0x80u;
        d[D_IR2] = ((value >> 5) & 0x1Fu) * 0x80u;
        d[D_IR3] = ((value >> 10) & 0x1Fu) * 0x80u;
        d[D_IRGB] = value & 0x7FFFu;
        d[D_ORGB] = value & 0x7FFFu;
        break;
    case D_ORGB:
        // The written value is ignored; the register is rebuilt from IR1 to IR3.
        refresh_colour(cpu);
        break;
    case D_LZCS:
        d[D_LZCS] = value;
        d[D_LZCR] = leading_count(value);
        break;
    case D_LZCR:
        d[D_LZCR] = leading_count(d[D_LZCS]);
        break;
    default:
        d[reg] = value;
        break;
    }
}

uint32_t gte_read_ctrl(CPUState* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    switch (reg) {
    case 4: case 10: case 11: case 15: case 16: case 17: case 18: case 19:
    case 26: case 27: case 29: case 30:
        return sext16(cpu->gte_ctrl[reg]);
    default:
        return cpu->gte_ctrl[reg];
    }
}

void gte_write_ctrl(CPUState* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    switch (reg) {
    case 4: case 12: case 20: case 26: case 27: case 29: case 30:
        cpu->gte_ctrl[reg] = sext16(value);
        break;
    case C_FLAG: {
        uint32_t f = value & 0x7FFFF000u;
        // Bit 31 comes from the error bits, not from the writer: 0x80000000 is stored as 0, and
        // 0x00020000 as 0x80020000.
        if (value & 0x7F87E000u) f |= 0x80000000u;
        cpu->gte_ctrl[C_FLAG] = f;
        break;
    }
    default:
        cpu->gte_ctrl[reg] = value;
        break;
    }
}

// Precision tracking is not built; with it off these record nothing.
int32_t g_psx_pgxp_hooks_live = 0;
void gte_precision_store_word(uint32_t, uint32_t) {}

// Weak definitions: a strong one of the same name linked into the program takes their place.
__attribute__((weak)) void psx_pgxp_alu(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t) {}
__attribute__((weak)) void psx_pgxp_muldiv(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
__attribute__((weak)) void psx_pgxp_load(CPUState*, uint32_t, uint32_t, uint32_t) {}
__attribute__((weak)) void psx_pgxp_store(CPUState*, uint32_t, uint32_t, uint32_t) {}
__attribute__((weak)) void psx_pgxp_cop2(CPUState*, uint32_t, uint32_t, uint32_t) {}
