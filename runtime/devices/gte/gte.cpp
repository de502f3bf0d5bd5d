// Geometry coprocessor register moves (MFC2, CFC2, MTC2, CTC2 and the
// LWC2/SWC2 forms). Every write first brings the banks into canonical form,
// then stores the value with its side effects (screen FIFO push, IRGB
// unpack, leading-bit count); the commands are in gte_dispatch.cpp.
#include "devices/gte/gte.h"
#include "devices/gte/gte_nclip.h"
#include "core/cop2_hooks.h"

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

using namespace KelvaniteV4::GTE;

namespace {

// Moves values between the guest and the coprocessor's data and control banks, and registers these
// moves together with the command entry points as one hook table. Writes narrow or extend the
// value to the register's width and refresh the registers derived from it; writes to the screen
// registers are also passed to the precision layer. Reads leave the banks alone: they extend again
// and work out SXYP, IRGB, ORGB and LZCR from their sources. Register numbers of 32 and above read
// as 0, and writes to them are dropped before any state changes.
enum : uint32_t {
    D_IR1 = 9, D_IR2 = 10, D_IR3 = 11,
    D_SXY0 = 12, D_SXY1 = 13, D_SXY2 = 14, D_SXYP = 15,
    D_IRGB = 28, D_ORGB = 29, D_LZCS = 30, D_LZCR = 31,
    C_FLAG = 31,
};

uint32_t packed_ir(const CPUState* cpu) {
    const uint32_t* d = cpu->gte_data;
    // Only the low half of each IR counts, sign-extended here, so the result does not depend on
    // what the bank holds in the upper half.
    return pack_colour((int32_t)sext16(d[D_IR1]), (int32_t)sext16(d[D_IR2]), (int32_t)sext16(d[D_IR3]));
}

void refresh_colour(CPUState* cpu) {
    const uint32_t c = packed_ir(cpu);
    cpu->gte_data[D_IRGB] = c;
    cpu->gte_data[D_ORGB] = c;
}

// The precision layer follows writes of the screen registers.
void note_screen_write(uint32_t reg, uint32_t value) {
    // Writes made while the replay sandbox is on are not reported.
    if (!s_gte_replay_sandbox) g_precision_row->gte_reg_written(reg, value);
}

} // namespace

uint32_t gte_read_data(CPUState* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    switch (reg) {
    case 1: case 3: case 5: case 8: case 9: case 10: case 11:
        return sext16(cpu->gte_data[reg]);
    case 7: case 16: case 17: case 18: case 19:
        return zext16(cpu->gte_data[reg]);
    case D_SXYP: return cpu->gte_data[D_SXY2];
    case D_IRGB: case D_ORGB: return packed_ir(cpu);
    case D_LZCR: return leading_count(cpu->gte_data[D_LZCS]);
    default: return cpu->gte_data[reg];
    }
}

void gte_write_data(CPUState* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    // Cleared on every accepted write, whichever register it hits, so the flag never stays set
    // across a register change made here.
    s_nclip_last_zero_safe = false;
    // Has to come before the store: the FIFO push, the colour refresh and the LZCR case read other
    // registers of the bank.
    gte_cpu_canonicalize_backing(cpu);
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
        note_screen_write(reg, value);
        break;
    case D_SXY2:
        d[D_SXY2] = value;
        d[D_SXYP] = value;
        note_screen_write(reg, value);
        break;
    case D_SXYP:
        // Oldest entry first: with A, B, C in the FIFO, writing D leaves B, C, D. The reverse
        // order would lose B and C.
        d[D_SXY0] = d[D_SXY1];
        d[D_SXY1] = d[D_SXY2];
        d[D_SXY2] = value;
        d[D_SXYP] = value;
        // Reports register 15 for a push, where a direct write of SXY2 reports 14, although both
        // leave the value in SXY2 and SXYP.
        note_screen_write(reg, value);
        break;
    case D_IRGB:
        // Each 5-bit field is scaled by 0x80, so 31 becomes 0xF80; the top bit of the 16-bit
        // colour is dropped from the stored copies.
        d[D_IR1] = (value & 0x1Fu) * 0x80u;
        d[D_IR2] = ((value >> 5) & 0x1Fu) * 0x80u;
        d[D_IR3] = ((value >> 10) & 0x1Fu) * 0x80u;
        d[D_IRGB] = value & 0x7FFFu;
        d[D_ORGB] = value & 0x7FFFu;
        break;
    case D_ORGB:
        // The value is not used; both colour registers are rebuilt from the IRs.
        refresh_colour(cpu);
        break;
    case D_LZCS:
        d[D_LZCS] = value;
        d[D_LZCR] = leading_count(value);
        break;
    case D_LZCR:
        // Ignores the value too, and restores the count that belongs to LZCS.
        d[D_LZCR] = leading_count(d[D_LZCS]);
        break;
    default:
        d[reg] = value;
        break;
    }
}

// RT33, L33, LB3, H, DQA, ZSF3 and ZSF4 read back sign-extended (H too,
// though the commands use it unsigned); the 32-bit registers as stored.
uint32_t gte_read_ctrl(CPUState* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    switch (reg) {
    case 4: case 12: case 20: case 26: case 27: case 29: case 30:
        return sext16(cpu->gte_ctrl[reg]);
    default:
        return cpu->gte_ctrl[reg];
    }
}

void gte_write_ctrl(CPUState* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    s_nclip_last_zero_safe = false;
    gte_cpu_canonicalize_backing(cpu);
    switch (reg) {
    case 4: case 12: case 20: case 26: case 27: case 29: case 30:
        cpu->gte_ctrl[reg] = sext16(value);
        break;
    case C_FLAG:
        cpu->gte_ctrl[C_FLAG] = flag_canonical(value);
        break;
    default:
        cpu->gte_ctrl[reg] = value;
        break;
    }
}

void gte_install(void) {
    // Static, so the address handed over stays valid after the return. The entries are matched by
    // position and must keep the order of the fields in PsxCop2Hooks.
    static const PsxCop2Hooks row = {gte_execute,    gte_read_data,  gte_write_data,           gte_read_ctrl,
                                     gte_write_ctrl, gte_precision_store_word, gte_nclip_exact_sign};
    psx_cop2_hooks_set(&row);
}
