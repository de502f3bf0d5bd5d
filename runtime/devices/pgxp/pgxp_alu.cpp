// The precision layer's hooks after interpreted ALU, shift, HI/LO,
// immediate and multiply/divide instructions: the halves layer follows
// packed screen coordinates through copies, masks, carry-free offsets and
// 16-bit shifts; in CPU mode the scalar layer follows whole values through
// exact arithmetic. Precision is lost, never invented.
#include "devices/pgxp/pgxp_internal.h"

using namespace pgxp;

namespace {

// The shift codes must stay the six lowest FN values, with the variable shifts from FN_SLLV up,
// because special() classifies them with range tests. FN values are compared with the low six bits
// of the word, OP values with its top six.
enum : uint32_t {
    FN_SLL = 0x00, FN_SRL = 0x02, FN_SRA = 0x03, FN_SLLV = 0x04, FN_SRLV = 0x06, FN_SRAV = 0x07,
    FN_MFHI = 0x10, FN_MTHI = 0x11, FN_MFLO = 0x12, FN_MTLO = 0x13,
    FN_MULT = 0x18, FN_MULTU = 0x19, FN_DIV = 0x1A, FN_DIVU = 0x1B,
    FN_ADD = 0x20, FN_ADDU = 0x21, FN_SUB = 0x22, FN_SUBU = 0x23,
    FN_AND = 0x24, FN_OR = 0x25, FN_XOR = 0x26, FN_NOR = 0x27,
    OP_ADDI = 0x08, OP_ADDIU = 0x09, OP_ANDI = 0x0C, OP_ORI = 0x0D, OP_XORI = 0x0E, OP_LUI = 0x0F,
};
// HI and LO sit right after the 32 general registers in the 34-entry banks, so one index reaches
// all of them.
constexpr uint32_t kHi = 32, kLo = 33;

// A snapshot of one source register: its halves shadow, its scalar, its number and the native
// value the instruction read.
struct Operand {
    PGXPValue sh;  // copy taken before the destination is written
    PGXPScalar sc;
    uint32_t reg, value;
};

Operand operand(uint32_t reg, uint32_t value) {
    Operand o;
    // Register zero gets an empty shadow, so a constant zero cannot pass for tracked data.
    o.sh = reg ? s_gpr[reg] : kNoShadow;
    o.sc = reg ? s_gpr_s[reg] : PGXPScalar{};
    o.reg = reg;
    o.value = value;
    return o;
}

bool usable_lo(const PGXPValue& s, uint32_t v) {
    // The halves are judged one by one against the tag. With tag 0x00101234 and value 0x00201234
    // the low half is still usable although the upper one is not.
    return current(s) && (s.flags & PGXP_X) && !(s.flags & PGXP_UNCLAMPED) && (s.tag & 0xFFFFu) == (v & 0xFFFFu);
}
bool usable_hi(const PGXPValue& s, uint32_t v) {
    return current(s) && (s.flags & PGXP_Y) && !(s.flags & PGXP_UNCLAMPED) && (s.tag >> 16) == (v >> 16);
}
bool has_depth(const PGXPValue& s) { return current(s) && (s.flags & PGXP_Z) && s.z != 0; }

// d = a copy of src retagged with u when src is current, else plain.
void copy_or_plain(PGXPValue& d, PGXPValue src, uint32_t u) {
    if (current(src)) {
        // src was passed by value, so retag drops flags on a private copy. The source register's
        // shadow stays as it was, even when d is that same slot.
        retag(src, u);
        d = src;
    } else {
        plain(d, u);
    }
}

// Finds the fractional value behind an operand, through its scalar or, failing that, its halves.
// Register zero gives false, so the callers fall back to the native integer.
bool precise_scalar(const Operand& o, uint32_t v, double* out) {
    return o.reg != 0 && scalar_of(o.sh, o.sc, v, out);
}

// A half of an operand for the bitwise rule: native half n (signed), the
// half's bits (for the wide window) and its loose flag.
bool half_window(int32_t p, uint32_t half_bits, bool loose) {
    const int32_t n = (int16_t)(uint16_t)half_bits;
    if (loose) return window_loose(p, n);
    if (s_preserve_projection) {
        // Sign-extends the low 11 bits: 0x7FF becomes 0x3FF - 0x400 = -1.
        const int32_t s11 = (int32_t)((half_bits & 0x7FFu) ^ 0x400u) - 0x400;
        const uint32_t b11 = (half_bits >> 11) & 1u, b12 = (half_bits >> 12) & 1u;
        const uint32_t neg = s11 < 0 ? 1u : 0u;
        // The wide window applies only when s11 is strictly inside the 11-bit range and bits 11
        // and 12 repeat its sign. Half 0xFFFF gives s11 = -1 with both bits set and qualifies;
        // 0x0FFF has bit 12 clear and gets the strict window.
        if (s11 >= -1023 && s11 <= 1022 && b11 == neg && b12 == neg) return window_wide(p, n);
    }
    return window_strict(p, n);
}

struct BitOperand {
    const PGXPValue* sh;  // null: no shadow (an immediate)
    uint32_t value;
};

// Builds d half by half from whichever operand's coordinate survived the operation. d is cleared
// first, so p.sh and q.sh must point at copies and not at d; the callers pass Operand snapshots.
void alu_bitwise(PGXPValue& d, BitOperand p, BitOperand q, uint32_t u) {
    d.x = d.y = 0;
    d.z = 0;
    d.flags = 0;
    d.tag = u;
    d.generation = s_gen;
    BitOperand order[2] = {p, q};
    // The operand that has depth is tried first, so when both could supply a half, the result
    // stays with the one that can also supply z.
    if (!(p.sh && has_depth(*p.sh)) && q.sh && has_depth(*q.sh)) {
        order[0] = q;
        order[1] = p;
    }
    int lo_from = -1, hi_from = -1;
    for (int i = 0; i < 2 && lo_from < 0; ++i) {
        const BitOperand& o = order[i];
        if (!o.sh || !usable_lo(*o.sh, o.value)) continue;
        if (!half_window(o.sh->x, o.value & 0xFFFFu, (o.sh->flags & PGXP_X_LOOSE) != 0)) continue;
        // The low 11 bits must come through unchanged; the bits above them may differ, as when a
        // mask strips the sign extension.
        if ((o.value & 0x7FFu) != (u & 0x7FFu)) continue;
        // Adds the native change to the precise value and keeps the fraction. With value 0xF805
        // (-2043), x = -2043.25 and u = 0x0005, the step is +2048 modulo 65536 and x becomes 4.75.
        // Unsigned arithmetic makes the wrap well defined.
        d.x = (int32_t)((uint32_t)o.sh->x + ((u - o.value) << 16));
        d.flags |= PGXP_X | (o.sh->flags & PGXP_X_LOOSE);
        lo_from = i;
    }
    // A zero half is exact whatever the inputs were, so masking a half away leaves a valid
    // coordinate of 0.
    if (lo_from < 0 && (u & 0xFFFFu) == 0) {
        d.x = 0;
        d.flags |= PGXP_X;
    }
    for (int i = 0; i < 2 && hi_from < 0; ++i) {
        const BitOperand& o = order[i];
        if (!o.sh || !usable_hi(*o.sh, o.value)) continue;
        if (!half_window(o.sh->y, o.value >> 16, (o.sh->flags & PGXP_Y_LOOSE) != 0)) continue;
        if ((o.value & 0x07FF0000u) != (u & 0x07FF0000u)) continue;
        // Same step as for x, but the difference is taken between the upper halves alone, so the
        // low half cannot borrow into it.
        d.y = (int32_t)((uint32_t)o.sh->y + (((u >> 16) - (o.value >> 16)) << 16));
        d.flags |= PGXP_Y | (o.sh->flags & PGXP_Y_LOOSE);
        hi_from = i;
    }
    if (hi_from < 0 && (u >> 16) == 0) {
        d.y = 0;
        d.flags |= PGXP_Y;
    }
    // Depth belongs to a whole vertex. It is kept when both halves came from the same operand and
    // the other operand has no depth of its own; halves merged from two vertices get none.
    if (lo_from >= 0 && lo_from == hi_from && (d.flags & (PGXP_X | PGXP_Y)) == (PGXP_X | PGXP_Y)) {
        const BitOperand& src = order[lo_from];
        const BitOperand& other = order[1 - lo_from];
        if ((src.sh->flags & PGXP_Z) && src.sh->z != 0 && !(other.sh && has_depth(*other.sh))) {
            d.z = src.sh->z;
            d.flags |= PGXP_Z;
        }
    }
}

// The depth a componentwise sum may take from operand a (b the other).
bool depth_from(const Operand& a, const Operand& b) {
    const PGXPValue& s = a.sh;
    // Unlike the per-half tests, this needs the full tag to match and both coordinates to be
    // valid, since z describes the pair. If b has depth too, neither operand's z is taken.
    return current(s) && (s.flags & (PGXP_X | PGXP_Y)) == (PGXP_X | PGXP_Y) && !(s.flags & PGXP_UNCLAMPED) &&
           s.tag == a.value && (s.flags & PGXP_Z) && s.z != 0 && !has_depth(b.sh);
}

// Treats a 32-bit add or subtract as two separate 16-bit ones. That holds only while nothing
// carries or borrows across bit 16; otherwise d becomes plain.
void add_sub_halves(PGXPValue& d, const Operand& A, const Operand& B, uint32_t fn, uint32_t u) {
    const bool add = fn == FN_ADD || fn == FN_ADDU;
    if (B.reg == 0 && A.reg == 0) return plain(d, u);
    if (B.reg == 0) return copy_or_plain(d, A.sh, u);
    // Zero plus B is a move. Zero minus B is a negation, so it goes on to the general path.
    if (add && A.reg == 0) return copy_or_plain(d, B.sh, u);
    const uint32_t av = A.value, bv = B.value;
    // The low halves are combined in 64 bits so that a carry or borrow shows up as a value outside
    // 0..0xFFFF. 0x0001FFFF + 1 gives 0x10000 and is rejected.
    const int64_t lo = add ? (int64_t)(av & 0xFFFFu) + (bv & 0xFFFFu) : (int64_t)(av & 0xFFFFu) - (bv & 0xFFFFu);
    const bool a_lo = usable_lo(A.sh, av), a_hi = usable_hi(A.sh, av);
    const bool b_lo = usable_lo(B.sh, bv), b_hi = usable_hi(B.sh, bv);
    if (u != (add ? av + bv : av - bv) || lo < 0 || lo > 0xFFFF || !(a_lo || a_hi || b_lo || b_hi))
        return plain(d, u);
    // A half without a precise coordinate is filled with its native integer in 16.16 form,
    // fraction zero. This lets a tracked coordinate be moved by an untracked offset.
    const uint32_t xa = a_lo ? (uint32_t)A.sh.x : av << 16, ya = a_hi ? (uint32_t)A.sh.y : av & 0xFFFF0000u;
    const uint32_t xb = b_lo ? (uint32_t)B.sh.x : bv << 16, yb = b_hi ? (uint32_t)B.sh.y : bv & 0xFFFF0000u;
    // In 16.16, 10.5 + 3 is 0x000A8000 + 0x00030000 = 0x000D8000, or 13.5, beside the native 13.
    // Unsigned operands keep a wrap from being signed overflow.
    d.x = (int32_t)(add ? xa + xb : xa - xb);
    d.y = (int32_t)(add ? ya + yb : ya - yb);
    d.z = 0;
    d.tag = u;
    d.generation = s_gen;
    d.flags = PGXP_X | PGXP_Y;
    // Looseness is inherited just from halves that were really used; a half filled from the native
    // integer adds none.
    if ((a_lo && (A.sh.flags & PGXP_X_LOOSE)) || (b_lo && (B.sh.flags & PGXP_X_LOOSE))) d.flags |= PGXP_X_LOOSE;
    if ((a_hi && (A.sh.flags & PGXP_Y_LOOSE)) || (b_hi && (B.sh.flags & PGXP_Y_LOOSE))) d.flags |= PGXP_Y_LOOSE;
    if (depth_from(A, B)) {
        d.z = A.sh.z;
        d.flags |= PGXP_Z;
    } else if (add && depth_from(B, A)) {
        d.z = B.sh.z;
        d.flags |= PGXP_Z;
    }
}

// The immediate form of add_sub_halves, with a signed k. For av = 0x00500010, k = -4 leaves a low
// half of 12 and x drops by 4.0, while k = -32 would give -16, a borrow from the upper half, so d
// becomes plain.
void addi_halves(PGXPValue& d, const Operand& A, int32_t k, uint32_t u) {
    const uint32_t av = A.value;
    const int64_t lo = (int64_t)(av & 0xFFFFu) + k;
    const bool a_lo = usable_lo(A.sh, av), a_hi = usable_hi(A.sh, av);
    if (u != av + (uint32_t)k || lo < 0 || lo > 0xFFFF || !current(A.sh) || !(a_lo || a_hi)) return plain(d, u);
    d.x = (int32_t)((a_lo ? (uint32_t)A.sh.x : av << 16) + ((uint32_t)k << 16));
    // The range check above ruled out a carry, so the upper half passes through unchanged.
    d.y = a_hi ? A.sh.y : (int32_t)(av & 0xFFFF0000u);
    d.z = 0;
    d.tag = u;
    d.generation = s_gen;
    d.flags = PGXP_X | PGXP_Y;
    if (a_lo && (A.sh.flags & PGXP_X_LOOSE)) d.flags |= PGXP_X_LOOSE;
    if (a_hi && (A.sh.flags & PGXP_Y_LOOSE)) d.flags |= PGXP_Y_LOOSE;
    const PGXPValue& s = A.sh;
    // z survives the offset only if the source was a complete vertex whose tag matches the whole
    // register value.
    if ((s.flags & (PGXP_X | PGXP_Y | PGXP_Z)) == (PGXP_X | PGXP_Y | PGXP_Z) && !(s.flags & PGXP_UNCLAMPED) &&
        s.tag == av && s.z != 0) {
        d.z = s.z;
        d.flags |= PGXP_Z;
    }
}

// Moves a coordinate between halves for a shift by exactly 16. The caller has already run plain(d,
// u), so the tag and generation are in place and only coordinates and flags are refined here.
void shift16_halves(PGXPValue& d, const Operand& A, bool left, uint32_t u) {
    if (left) {
        if (usable_lo(A.sh, A.value)) {
            d.y = A.sh.x;
            // The loose flag moves with its half. The assignment replaces plain's flags, so X is
            // added back below for the low half, which the shift filled with zeros.
            d.flags = PGXP_Y | ((A.sh.flags & PGXP_X_LOOSE) ? PGXP_Y_LOOSE : 0);
        }
        d.flags |= PGXP_X;
    } else {
        if (usable_hi(A.sh, A.value)) {
            d.x = A.sh.y;
            d.flags = PGXP_X | ((A.sh.flags & PGXP_Y_LOOSE) ? PGXP_X_LOOSE : 0);
        }
        d.flags |= PGXP_Y;
        // The upper half is now pure fill: 0, or 0xFFFF0000 when an arithmetic shift copied the
        // sign. Storing it exactly lets scalar_of accept the result as a 16-bit value.
        d.y = (int32_t)(u & 0xFFFF0000u);
    }
}

// Completes the scalar side of a register write. Without a precise result the old scalar is made
// stale, so it cannot be read back if the register later holds the same integer again.
void set_scalar(uint32_t d, bool have, double r, uint32_t u) {
    if (d == 0 || d > 33) return;
    if (have) s_gpr_s[d] = {r, (int32_t)u, s_gen};
    else make_stale(s_gpr_s[d]);
}

void special(uint32_t w, uint32_t u, uint32_t a, uint32_t b) {
    const uint32_t fn = w & 0x3Fu, rs = (w >> 21) & 31u, rt = (w >> 16) & 31u, rd = (w >> 11) & 31u;
    const bool cpu = s_cpu_mode != 0;
    uint32_t d = rd;
    if (fn == FN_MTHI) d = kHi;
    else if (fn == FN_MTLO) d = kLo;
    // Writes to register zero have no effect, so its shadow entry must stay untouched.
    if (d == 0) return;

    // Operands: shifts read rt; the rest rs and rt.
    const bool shift = fn <= FN_SRAV;
    // For shifts, a is the value of rt and b the variable shift amount; B is not used on that
    // path. Both snapshots are taken before D is bound, because rd may be the same register as rs
    // or rt.
    const Operand A = shift ? operand(rt, a) : operand(rs, a);
    const Operand B = operand(rt, b);
    PGXPValue& D = s_gpr[d];
    bool have = false;
    double r = 0.0;

    switch (fn) {
    case FN_MTHI:
    case FN_MTLO:
        // Outside CPU mode a move through HI or LO drops the halves and leaves a plain value.
        if (cpu && rs != 0) copy_or_plain(D, A.sh, u);
        else plain(D, u);
        if (cpu) have = precise_scalar(A, u, &r);
        break;
    case FN_MFHI:
    case FN_MFLO: {
        const uint32_t src = fn == FN_MFHI ? kHi : kLo;
        if (cpu) copy_or_plain(D, s_gpr[src], u);
        else plain(D, u);
        if (cpu && scalar_current(s_gpr_s[src], u)) {
            have = true;
            r = s_gpr_s[src].value;
        }
        break;
    }
    case FN_AND:
    case FN_XOR:
    case FN_NOR:
        alu_bitwise(D, {&A.sh, A.value}, {&B.sh, B.value}, u);
        break;
    case FN_OR:
        if (rs == 0 && rt == 0) {
            plain(D, u);
        } else if (rs == 0 || rt == 0) {
            // OR with register zero is a register move, so the whole shadow, depth included, is
            // copied in either mode.
            const Operand& o = rs == 0 ? B : A;
            copy_or_plain(D, o.sh, u);
            if (cpu) have = precise_scalar(o, u, &r);
        } else {
            alu_bitwise(D, {&A.sh, A.value}, {&B.sh, B.value}, u);
        }
        break;
    case FN_ADD:
    case FN_ADDU:
    case FN_SUB:
    case FN_SUBU: {
        if (cpu) add_sub_halves(D, A, B, fn, u);
        else plain(D, u);
        if (!cpu) break;
        const bool add = fn == FN_ADD || fn == FN_ADDU;
        double pa, pb;
        const bool ha = precise_scalar(A, A.value, &pa), hb = precise_scalar(B, B.value, &pb);
        if (!ha) pa = (double)(int32_t)A.value;
        if (!hb) pb = (double)(int32_t)B.value;
        // The sum is redone in 64 bits and must equal the 32-bit result. 0x7FFFFFFF + 1 is
        // 2147483648 but u reads as -2147483648, so no scalar is kept across a wrap.
        const int64_t exact = add ? (int64_t)(int32_t)A.value + (int32_t)B.value
                                  : (int64_t)(int32_t)A.value - (int32_t)B.value;
        // One precise operand is enough; the other takes part as its native signed integer.
        if ((ha || hb) && exact == (int64_t)(int32_t)u) {
            have = true;
            r = add ? pa + pb : pa - pb;
        }
        break;
    }
    case FN_SLL:
    case FN_SRL:
    case FN_SRA:
    case FN_SLLV:
    case FN_SRLV:
    case FN_SRAV: {
        plain(D, u);
        if (!cpu) break;
        // Variable shifts take the amount from b, the others from bits 6 to 10 of the instruction;
        // both use five bits.
        const uint32_t s = (fn >= FN_SLLV ? b : (w >> 6)) & 31u;
        const bool left = fn == FN_SLL || fn == FN_SLLV;
        if (s == 16 && current(A.sh)) shift16_halves(D, A, left, u);
        double p;
        if (!precise_scalar(A, A.value, &p)) break;
        if (left) {
            // The scalar is kept only if no significant bit was lost. 0x40000000 << 1 fails, since
            // the widened result is positive and u reads as negative.
            if ((int64_t)((uint64_t)(int64_t)(int32_t)A.value << s) == (int64_t)(int32_t)u) {
                have = true;
                r = p * (double)(1u << s);
            }
        } else if (!((fn == FN_SRL || fn == FN_SRLV) && (int32_t)A.value < 0)) {
            // The scalar keeps what the integer shift drops: 5 >> 1 is 2 natively and 2.5 here. A
            // logical shift of a negative value is left out because its result is not a signed
            // division.
            have = true;
            r = p / (double)(1u << s);
        }
        break;
    }
    default:
        plain(D, u);
        break;
    }
    if (cpu) set_scalar(d, have, r, u);
}

void immediate(uint32_t w, uint32_t u, uint32_t a) {
    const uint32_t op = w >> 26, rs = (w >> 21) & 31u, rt = (w >> 16) & 31u;
    if (rt == 0) return;
    const bool cpu = s_cpu_mode != 0;
    const Operand A = operand(rs, a);
    PGXPValue& D = s_gpr[rt];
    bool have = false;
    double r = 0.0;
    switch (op) {
    case OP_ADDI:
    case OP_ADDIU: {
        const int32_t k = (int16_t)(uint16_t)w;
        // Adding zero is a register move and keeps the shadow even outside CPU mode.
        if (k == 0) copy_or_plain(D, A.sh, u);
        else if (cpu) addi_halves(D, A, k, u);
        else plain(D, u);
        double p;
        if (cpu && precise_scalar(A, A.value, &p) && (int64_t)(int32_t)A.value + k == (int64_t)(int32_t)u) {
            have = true;
            r = p + k;
        }
        break;
    }
    case OP_ANDI:
    case OP_ORI:
    case OP_XORI: {
        // Logical immediates are zero-extended, unlike k above. The null shadow means the
        // immediate can never be picked as a coordinate source.
        const uint32_t imm = w & 0xFFFFu;
        alu_bitwise(D, {&A.sh, A.value}, {nullptr, imm}, u);
        // Completes a constant built in two steps. After LUI 0x0012, ORI 0x0034 changes the low 11
        // bits, so alu_bitwise finds no source for x; since the old half was zero, x is exactly
        // 0x00340000.
        if (op == OP_ORI && !(D.flags & PGXP_X) && (A.value & 0xFFFFu) == 0) {
            D.x = (int32_t)(imm << 16);
            D.flags |= PGXP_X;
        }
        break;
    }
    // A loaded upper immediate is known exactly in both halves, so it gets full X and Y and no
    // depth.
    case OP_LUI:
        D.x = 0;
        D.y = (int32_t)(u & 0xFFFF0000u);
        D.z = 0;
        D.flags = PGXP_X | PGXP_Y;
        D.tag = u;
        D.generation = s_gen;
        break;
    default:
        plain(D, u);
        break;
    }
    if (cpu) set_scalar(rt, have, r, u);
}

}  // namespace

extern "C" {

void pgxp_cpu_alu(CPUState*, uint32_t instruction, uint32_t result, uint32_t a, uint32_t b) {
    if (!g_pgxp_active) return;
    // Primary opcode 0 selects the register forms, which need both operand values; the immediate
    // forms ignore b.
    if ((instruction >> 26) == 0) special(instruction, result, a, b);
    else immediate(instruction, result, a);
}

void pgxp_cpu_muldiv(CPUState*, uint32_t instruction, uint32_t hi, uint32_t lo, uint32_t rs_value,
                     uint32_t rt_value) {
    if (!g_pgxp_active) return;
    const uint32_t fn = instruction & 0x3Fu, rs = (instruction >> 21) & 31u, rt = (instruction >> 16) & 31u;
    const Operand A = operand(rs, rs_value), B = operand(rt, rt_value);
    // HI and LO lose their old shadows before the early returns below, so whichever path is taken,
    // nothing from an earlier multiply or divide remains.
    plain(s_gpr[kHi], hi);
    plain(s_gpr[kLo], lo);
    make_stale(s_gpr_s[kHi]);
    make_stale(s_gpr_s[kLo]);
    if (!s_cpu_mode) return;
    // The unsigned forms have odd function codes. With a top bit set, the signed reading used
    // below would be a different number, so no scalar is made.
    if ((fn & 1u) && ((rs_value | rt_value) & 0x80000000u)) return;
    double pa, pb;
    const bool ha = precise_scalar(A, rs_value, &pa), hb = precise_scalar(B, rt_value, &pb);
    if (!ha) pa = (double)(int32_t)rs_value;
    if (!hb) pb = (double)(int32_t)rt_value;
    if (!ha && !hb) return;
    if (fn == FN_MULT || fn == FN_MULTU) {
        // The product must fit in signed 32 bits. 0x10000 * 0x10000 leaves lo = 0, which differs
        // from 2^32, so LO stays stale. HI gets no scalar on either path.
        if ((int64_t)(int32_t)lo == (int64_t)(int32_t)rs_value * (int32_t)rt_value)
            s_gpr_s[kLo] = {pa * pb, (int32_t)lo, s_gen};
        return;
    }
    // Rejects a native zero divisor, a precise divisor of 0.0, and -2^31 / -1, whose quotient does
    // not fit in 32 bits.
    if (rt_value == 0 || pb == 0.0 || (rs_value == 0x80000000u && rt_value == 0xFFFFFFFFu)) return;
    // 7 / 2 stores 3.5 next to the native quotient 3.
    s_gpr_s[kLo] = {pa / pb, (int32_t)lo, s_gen};
}

}  // extern "C"
