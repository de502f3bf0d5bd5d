// The precision layer's hooks after interpreted (and overlay) loads, stores
// and coprocessor-2 moves: shadows follow the values between memory words,
// general registers and the coprocessor's registers.
#include <math.h>

#include "devices/pgxp/pgxp_internal.h"

using namespace pgxp;

namespace {

enum : uint32_t {
    OP_COP2 = 0x12, OP_LB = 0x20, OP_LH = 0x21, OP_LWL = 0x22, OP_LW = 0x23, OP_LBU = 0x24, OP_LHU = 0x25,
    OP_LWR = 0x26, OP_SB = 0x28, OP_SH = 0x29, OP_SWL = 0x2A, OP_SW = 0x2B, OP_SWR = 0x2E, OP_LWC2 = 0x32,
    OP_SWC2 = 0x3A,
};

inline uint32_t op_of(uint32_t w) { return w >> 26; }
inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31u; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31u; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31u; }

// Whole-word forms: LW/SW, and LWL/SWL at byte 3 or LWR/SWR at byte 0.
bool whole_word(uint32_t op, uint32_t a, uint32_t plain_op, uint32_t left, uint32_t right) {
    // At these byte offsets the left and right forms move all four bytes, so the shadow can follow
    // them as it does a plain LW or SW. At other offsets the result mixes bytes of two words and
    // callers drop the precision.
    return op == plain_op || (op == left && (a & 3u) == 3u) || (op == right && (a & 3u) == 0u);
}

// A current source shadow copied to d for value v (retagged first).
void copy_retagged(PGXPValue& src, PGXPValue& d, uint32_t v) {
    // The correction is written into src as well, so src changes even though it is the source.
    // Retagging after the copy would leave d with the uncorrected record. Callers test
    // current(src) first.
    retag(src, v);
    d = src;
}

// The precise low-half record of a halfword store or load from a scalar:
// floor(value * 65536), loose when its integer part is not the half itself.
bool half_from_scalar(double value, int32_t h, int32_t* out, bool* loose) {
    // Accepts values strictly between h - 1 and h + 2, and the negated test also turns NaN away.
    // For h = 5, 5.25 gives 344064 and is not loose, 6.5 gives 425984 and is loose, and 7.0 is
    // refused.
    if (!(value > h - 1.0 && value < h + 2.0)) return false;
    *out = (int32_t)floor(value * 65536.0);
    *loose = floor(value) != (double)h;
    return true;
}

// Entries 14 and 15 must stay equal after a write to either. Nothing is shifted here, unlike
// pgxp_gte_reg_written for register 15.
void mirror_sxy(uint32_t r) {
    if (r == 14) s_gte[15] = s_gte[14];
    else if (r == 15) s_gte[14] = s_gte[15];
}

void load(uint32_t w, uint32_t a, uint32_t v) {
    const uint32_t rt = rt_of(w), op = op_of(w);
    // Register 0 is hardwired to zero, so a load into it must leave no shadow.
    if (rt == 0) return;
    // The register now holds a new value, so its old scalar goes stale whichever path follows.
    make_stale(s_gpr_s[rt]);
    PGXPValue& d = s_gpr[rt];
    if (whole_word(op, a, OP_LW, OP_LWL, OP_LWR)) {
        PGXPValue* m = word_slot(a);
        if (!m) return plain(d, v);
        // A load logs too, because copy_retagged may correct the memory shadow it reads from.
        ck_log(m);
        if (current(*m)) copy_retagged(*m, d, v);
        else plain(d, v);
        return;
    }
    // Byte loads and partial LWL/LWR keep only the value, with no precise half.
    if (op != OP_LH && op != OP_LHU) return plain(d, v);
    d.x = 0;
    // The upper half is known exactly from the extension: LH of 0xFFF0 gives v = 0xFFFFFFF0 and y
    // = -1.0 in 16.16, while LHU gives y = 0. Only Y is flagged until the memory shadow supplies a
    // matching low half.
    d.y = (int32_t)(v & 0xFFFF0000u);
    d.z = 0;
    d.flags = PGXP_Y;
    d.tag = v;
    d.generation = s_gen;
    const PGXPValue* m = word_slot(a);
    if (!m || !current(*m) || (m->flags & PGXP_UNCLAMPED)) return;
    const bool high = (a & 2u) != 0;
    // The half recorded in the tag must equal the loaded half, or the shadow describes some other
    // value. An upper half moves into d.x, because the loaded number sits in the register's low
    // half.
    if (!high && (m->flags & PGXP_X) && (m->tag & 0xFFFFu) == (v & 0xFFFFu)) {
        d.x = m->x;
        d.flags = (m->flags & PGXP_X_LOOSE) ? 0x13 : 0x03;
    } else if (high && (m->flags & PGXP_Y) && (m->tag >> 16) == (v & 0xFFFFu)) {
        d.x = m->y;
        d.flags = (m->flags & PGXP_Y_LOOSE) ? 0x13 : 0x03;
    }
}

void store(uint32_t w, uint32_t a, uint32_t v) {
    const uint32_t rt = rt_of(w), op = op_of(w);
    PGXPValue* mp = word_slot(a);
    if (!mp) return;
    PGXPValue& m = *mp;
    ck_log(mp);
    if (op == OP_SB) {
        if (!current(m)) return;
        const uint32_t sh = (a & 3u) * 8u;
        // Only the stored byte of the tag changes: with a & 3 = 2 and v = 0xAB, tag 0x11223344
        // becomes 0x11AB3344.
        m.tag = (m.tag & ~(0xFFu << sh)) | ((v & 0xFFu) << sh);
        m.z = 0;
        // The masks clear bits 0x6E for a byte in the upper half and 0x5D for one in the lower, so
        // 0x4C goes in both cases and the flags particular to the other half survive.
        m.flags &= (a & 2u) ? 0xFF91u : 0xFFA2u;
        return;
    }
    if (op == OP_SH) {
        const uint32_t h = v & 0xFFFFu;
        const bool high = (a & 2u) != 0;
        if (current(m)) {
            m.tag = high ? (m.tag & 0xFFFFu) | (h << 16) : (m.tag & 0xFFFF0000u) | h;
            m.flags &= high ? 0xFF91u : 0xFFA2u;
        } else {
            // A stale record tells nothing about the neighbouring half, so that half starts as
            // zero with no flag set.
            m.x = m.y = 0;
            m.flags = 0;
            m.tag = high ? h << 16 : h;
            m.generation = s_gen;
        }
        m.z = 0;
        const uint16_t half_flag = high ? PGXP_Y : PGXP_X;
        const uint16_t loose_flag = high ? PGXP_Y_LOOSE : PGXP_X_LOOSE;
        int32_t& field = high ? m.y : m.x;
        bool done = false;
        // In CPU mode the scalar is tried first. It must be current and its native low half must
        // equal the stored half. The register's shadow is used only when this fails.
        if (s_cpu_mode && rt != 0) {
            const PGXPScalar& sc = s_gpr_s[rt];
            int32_t p;
            bool loose;
            if (sc.generation == s_gen && ((uint32_t)sc.native & 0xFFFFu) == h &&
                half_from_scalar(sc.value, lo16s(h), &p, &loose)) {
                field = p;
                m.flags |= half_flag;
                if (loose) m.flags |= loose_flag;
                done = true;
            }
        }
        if (!done && rt != 0) {
            const PGXPValue& r = s_gpr[rt];
            // The source is the register's low half, so X is read even when the destination is the
            // upper half. If this test fails as well, the half keeps its new tag bits but gets no
            // precision flag.
            if (current(r) && (r.flags & PGXP_X) && !(r.flags & PGXP_UNCLAMPED) && (r.tag & 0xFFFFu) == h) {
                field = r.x;
                m.flags |= half_flag;
                if (r.flags & PGXP_X_LOOSE) m.flags |= loose_flag;
            }
        }
        record_store(0x29, rt, rt ? &s_gpr[rt] : nullptr, a, h, m);
        return;
    }
    if (!whole_word(op, a, OP_SW, OP_SWL, OP_SWR)) {
        // A partial SWL or SWR leaves a mixed word, so the shadow is dropped. Generation 0 is the
        // same stale mark that make_stale writes.
        m.generation = 0;
        return;
    }
    if (rt != 0 && current(s_gpr[rt])) copy_retagged(s_gpr[rt], m, v);
    else plain(m, v);
    if (s_cpu_mode && rt != 0) {
        const PGXPScalar& sc = s_gpr_s[rt];
        int32_t p;
        bool loose;
        // The scalar replaces the copied shadow only if v is a sign-extended 16-bit number:
        // 0xFFFFFFFE qualifies, 0x00018000 does not. The low half then takes the precise value and
        // the upper half is the exact sign extension.
        if (scalar_current(sc, v) && (uint32_t)lo16s(v) == v && half_from_scalar(sc.value, (int32_t)v, &p, &loose)) {
            m.x = p;
            m.y = (int32_t)(v & 0xFFFF0000u);
            m.z = 0;
            m.flags = loose ? 0x13 : 0x03;
            m.tag = v;
            m.generation = s_gen;
        }
    }
    record_store(0x2B, rt, rt ? &s_gpr[rt] : nullptr, a, v, m);
}

void cop2_move(uint32_t w, uint32_t v) {
    const uint32_t rt = rt_of(w), rd = rd_of(w);
    switch (rs_of(w)) {
    case 0:  // MFC2
    case 2: {  // CFC2
        if (rt == 0) return;
        const bool ctrl = rs_of(w) == 2;
        // Outside CPU mode control registers carry no precision: CTC2 records plain values, and
        // this read does the same.
        if (ctrl && !s_cpu_mode) {
            plain(s_gpr[rt], v);
            make_stale(s_gpr_s[rt]);
            return;
        }
        PGXPValue& src = ctrl ? s_gtc[rd] : s_gte[rd];
        const PGXPScalar& ssrc = ctrl ? s_gtc_s[rd] : s_gte_s[rd];
        if (current(src)) copy_retagged(src, s_gpr[rt], v);
        else plain(s_gpr[rt], v);
        // The scalar follows only if its native value equals the moved v. Otherwise the register's
        // old scalar must not outlive the write.
        if (s_cpu_mode && scalar_current(ssrc, v)) s_gpr_s[rt] = ssrc;
        else make_stale(s_gpr_s[rt]);
        return;
    }
    case 4: {  // MTC2
        if (rt != 0 && current(s_gpr[rt])) copy_retagged(s_gpr[rt], s_gte[rd], v);
        else plain(s_gte[rd], v);
        // Made stale before the CPU-mode case, which alone may install a new scalar.
        make_stale(s_gte_s[rd]);
        // Only registers 8 to 11 take a scalar here, and only for a sign-extended 16-bit v. The
        // early return skips mirror_sxy, which acts on 14 and 15 alone.
        if (s_cpu_mode && rd >= 8 && rd <= 11 && rt != 0 && scalar_current(s_gpr_s[rt], v) &&
            (uint32_t)lo16s(v) == v) {
            s_gte_s[rd] = {s_gpr_s[rt].value, (int32_t)v, s_gen};
            return;
        }
        mirror_sxy(rd);
        return;
    }
    case 6: {  // CTC2
        if (s_cpu_mode && rt != 0) {
            if (current(s_gpr[rt])) copy_retagged(s_gpr[rt], s_gtc[rd], v);
            else plain(s_gtc[rd], v);
            // The shadow is already written here; a matching scalar is added and the return skips
            // the line that would make it stale.
            if (scalar_current(s_gpr_s[rt], v)) {
                s_gtc_s[rd] = s_gpr_s[rt];
                return;
            }
        } else {
            plain(s_gtc[rd], v);
        }
        make_stale(s_gtc_s[rd]);
        return;
    }
    default:
        return;
    }
}

void lwc2(uint32_t w, uint32_t a, uint32_t v) {
    const uint32_t rt = rt_of(w);
    PGXPValue* m = word_slot(a);
    if (!m) return;
    ck_log(m);
    if (current(*m)) copy_retagged(*m, s_gte[rt], v);
    else plain(s_gte[rt], v);
    make_stale(s_gte_s[rt]);
    mirror_sxy(rt);
}

void swc2(uint32_t w, uint32_t a, uint32_t v) {
    const uint32_t rt = rt_of(w);
    PGXPValue* m = word_slot(a);
    if (!m) return;
    ck_log(m);
    // Copied before copy_retagged can correct the register's shadow, so the store record shows the
    // source as it was before this store.
    const PGXPValue kept = s_gte[rt];
    if (current(s_gte[rt])) copy_retagged(s_gte[rt], *m, v);
    else plain(*m, v);
    record_store(0x3A, rt, &kept, a, v, *m);
}

}  // namespace

extern "C" {

void pgxp_cpu_load(CPUState*, uint32_t instruction, uint32_t address, uint32_t value) {
    if (g_pgxp_active) load(instruction, address, value);
}

void pgxp_cpu_store(CPUState*, uint32_t instruction, uint32_t address, uint32_t value) {
    if (g_pgxp_active) store(instruction, address, value);
}

// The value comes before the address here, the reverse of the load and store hooks; the calls
// below swap them back.
void pgxp_cpu_cop2(CPUState*, uint32_t instruction, uint32_t value, uint32_t address) {
    if (!g_pgxp_active) return;
    switch (op_of(instruction)) {
    case OP_COP2: cop2_move(instruction, value); break;
    case OP_LWC2: lwc2(instruction, address, value); break;
    case OP_SWC2: swc2(instruction, address, value); break;
    default: break;
    }
}

}  // extern "C"
