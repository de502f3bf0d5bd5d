// The precision layer's side of the geometry coprocessor: precise
// projections pushed into the screen-coordinate shadow FIFO, precise scalars
// of MVMVA results, the precise normal clip, register-write and end-of-
// command upkeep and the screen-coordinate stores of translated code.
#include <math.h>

#include "devices/pgxp/pgxp_internal.h"

using namespace pgxp;

namespace {

// Entry 12 must be overwritten first, or the old 13 would be lost. Entry 14 is left as it was, so
// the caller writes it next and then copies it to 15.
void shift_fifo() {
    s_gte[12] = s_gte[13];
    s_gte[13] = s_gte[14];
}

// Window for a precise screen coordinate against its native value.
bool screen_window(int32_t p, int32_t n, bool loose) {
    // Loose values use their own window whatever the switch says. The wide one reaches just under
    // 4 below and 5 above n, so for n = 10 a precise 13.5 passes only there. Native values of
    // -1024, 1023 and beyond fall back to the strict test.
    if (loose) return window_loose(p, n);
    if (s_preserve_projection && n >= -1023 && n <= 1022) return window_wide(p, n);
    return window_strict(p, n);
}

// A precise matrix or vector entry: the half of shadow s against native n.
double precise_entry(const PGXPValue& s, bool high, int16_t n, bool* precise) {
    const uint16_t flag = high ? PGXP_Y : PGXP_X;
    const uint16_t loose = high ? PGXP_Y_LOOSE : PGXP_X_LOOSE;
    const uint16_t bits = (uint16_t)(high ? s.tag >> 16 : s.tag);
    // Falls back to the native number when the shadow is stale, lacks this half or describes other
    // bits. *precise is never cleared, so one flag can collect the outcome of many entries.
    if (!current(s) || !(s.flags & flag) || bits != (uint16_t)n) return n;
    const double pv = (high ? s.y : s.x) / 65536.0;
    // A strict half must have n as its integer part, while a loose one may differ by more than -1
    // and less than 2. With n = 4096, 4096.5 passes either way and 4097.2 only when loose.
    const bool ok = (s.flags & loose) ? (pv - n > -1.0 && pv - n < 2.0) : floor(pv) == (double)n;
    if (!ok) return n;
    *precise = true;
    return pv;
}

}  // namespace

extern "C" {

int pgxp_project_precise(int64_t mac1, int64_t mac2, int64_t mac3, int32_t shift, int32_t ir1, int32_t ir2,
                         int32_t sz3, uint32_t h, int32_t ofx, int32_t ofy, int64_t scale_num, int64_t scale_den,
                         int32_t* out_x, int32_t* out_y) {
    if (shift != 12 || scale_den < 1 || (mac3 >> 12) < 1) return 0;
    const int64_t zf = mac3 >> 12;
    int kind = 1;
    int64_t depth = zf;
    // Kind 1 needs IR values that were not clamped and a depth that fits 16 bits. Otherwise the
    // result can only be kind 2, which is refused unless projection is preserved.
    if (ir1 != (mac1 >> 12) || ir2 != (mac2 >> 12) || zf > 0xFFFF) {
        if (!s_preserve_projection) return 0;
        constexpr int64_t k43 = int64_t(1) << 43;
        auto in43 = [](int64_t v) { return v >= -k43 && v <= k43 - 1; };
        auto clamp16 = [](int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
        if (!in43(mac1) || !in43(mac2) || !in43(mac3)) return 0;
        // The IR inputs must be exactly the clamped MAC values: mac1 >> 12 = 40000 is accepted
        // only with ir1 = 32767.
        if (clamp16(mac1 >> 12) != ir1 || clamp16(mac2 >> 12) != ir2) return 0;
        kind = 2;
        depth = zf < 0xFFFF ? zf : 0xFFFF;
    }
    // The depth must agree with the native sz3, and h must be below twice the unclamped depth:
    // with h = 1000, zf = 500 is refused and 501 accepted.
    if (depth != sz3 || !((int64_t)h < 2 * zf)) return 0;
    // The 12 fraction bits of mac1 and mac3 cancel, leaving 16.16. With mac1 = 100 << 12, mac3 =
    // 400 << 12, h = 200 and a scale of 1, px is 50 * 65536 + ofx. The scale applies to x alone.
    const double q = (double)h * 65536.0 / (double)mac3;
    const double px = (double)mac1 * q * (double)scale_num / (double)scale_den + ofx;
    const double py = (double)mac2 * q + ofy;
    // Clamps to about -4096..4096 in 16.16 before the conversion, since casting an out-of-range
    // double to int32_t is undefined.
    auto fix = [](double v) -> int32_t {
        if (v < -268435456.0) return -0x10000000;
        return (int32_t)floor(v < 268435455.0 ? v : 268435455.0);
    };
    *out_x = fix(px);
    *out_y = fix(py);
    return kind;
}

// Both coordinates must lie in the window of their native half. The counters record which way it
// went, so each call counts once.
int pgxp_ppp_accept(int32_t x, int32_t y, uint32_t sxy) {
    if (screen_window(x, lo16s(sxy), false) && screen_window(y, hi16s(sxy), false)) {
        s_stats.ppp_produced++;
        return 1;
    }
    s_stats.ppp_window_fallback++;
    return 0;
}

void pgxp_gte_push_sxy(int32_t x, int32_t y, uint32_t z, uint32_t sxy) {
    if (!g_pgxp_active) return;
    s_stats.produced++;
    // The shift must come before the write to entry 14, or the previous vertex would be lost
    // instead of moving to 13.
    shift_fifo();
    PGXPValue& d = s_gte[14];
    d.x = x;
    d.y = y;
    d.z = (uint16_t)z;
    // A zero depth is left unflagged. The flags are assigned afresh, so unclamped or projection
    // marks from an earlier vertex do not carry over.
    d.flags = (z & 0xFFFFu) ? (PGXP_X | PGXP_Y | PGXP_Z) : (PGXP_X | PGXP_Y);
    d.tag = sxy;
    d.generation = s_gen;
    s_gte[15] = d;
}

// Acts on the newest entry, so it must follow pgxp_gte_push_sxy for the same vertex. The depth is
// kept in projection[2], which pgxp_gte_set_projection also writes; if both run, the later call
// decides that element.
void pgxp_gte_mark_unclamped(uint32_t depth) {
    if (!g_pgxp_active) return;
    s_gte[14].flags |= PGXP_UNCLAMPED;
    s_gte[14].projection[2] = (float)depth;
    s_gte[15] = s_gte[14];
}

void pgxp_gte_set_projection(const float p[4]) {
    if (!g_pgxp_active || !s_projection_tracking || !p) return;
    s_gte[14].flags |= PGXP_PROJ;
    for (int i = 0; i < 4; ++i) s_gte[14].projection[i] = p[i];
    // Entry 15 is a full copy of 14, so it is refreshed after the flag and all four floats are in
    // place.
    s_gte[15] = s_gte[14];
}

void pgxp_gte_reg_written(uint32_t reg, uint32_t value) {
    if (s_suppress || reg > 31) return;
    // Writing register 15 pushes a screen coordinate: the older entries move down and the value
    // lands in 14 without precision. A write to 14 replaces it in place, with no shift.
    if (reg == 15) {
        shift_fifo();
        plain(s_gte[14], value);
        s_gte[15] = s_gte[14];
        return;
    }
    plain(s_gte[reg], value);
    if (reg == 14) s_gte[15] = s_gte[14];
}

void pgxp_gte_op_end(uint32_t command) {
    // Scalar 24 goes stale after any command. The four codes tested below keep the scalars of 8 to
    // 11 and 25 to 27; other commands drop them.
    make_stale(s_gte_s[24]);
    const uint32_t c = command & 0x3Fu;
    if (c == 0x06 || c == 0x12 || c == 0x2D || c == 0x2E) return;
    for (int r = 8; r <= 11; ++r) make_stale(s_gte_s[r]);
    for (int r = 25; r <= 27; ++r) make_stale(s_gte_s[r]);
}

void pgxp_gte_mvmva(const PGXPMvmva* m) {
    if (!g_pgxp_active || !m) return;
    // The results are first recorded as plain values, so each early return below leaves no
    // precision from a previous command on them.
    for (int k = 0; k < 3; ++k) {
        plain(s_gte[25 + k], (uint32_t)m->mac[k]);
        plain(s_gte[9 + k], (uint32_t)m->ir[k]);
        make_stale(s_gte_s[9 + k]);
        make_stale(s_gte_s[25 + k]);
    }
    if (!s_cpu_mode || m->matrix_select > 2 || m->translation_select == 2) return;
    // First control register of each matrix. The nine entries are packed two to a register, low
    // half first: i = 3 is the upper half of base + 1, and i = 8 the lower half of base + 4.
    static const uint32_t kBase[3] = {0, 8, 16};
    bool precise = false;
    double mat[9], vec[3], tr[3];
    for (int i = 0; i < 9; ++i)
        mat[i] = precise_entry(s_gtc[kBase[m->matrix_select] + i / 2], (i & 1) != 0, m->matrix[i], &precise);
    if (m->vector_select <= 2) {
        const uint32_t v = m->vector_select;
        // Vector v has x and y in the two halves of register 2v and z in the low half of 2v + 1,
        // so v = 1 reads registers 2 and 3.
        vec[0] = precise_entry(s_gte[2 * v], false, m->vector[0], &precise);
        vec[1] = precise_entry(s_gte[2 * v], true, m->vector[1], &precise);
        vec[2] = precise_entry(s_gte[2 * v + 1], false, m->vector[2], &precise);
    } else {
        for (int k = 0; k < 3; ++k) {
            const uint32_t native = (uint32_t)(int32_t)m->vector[k];
            double p;
            if (scalar_of(s_gte[9 + k], s_gte_s[9 + k], native, &p)) {
                vec[k] = p;
                precise = true;
            } else {
                vec[k] = m->vector[k];
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        tr[k] = (double)m->translation[k];
        if (m->translation_select > 1) continue;
        const uint32_t reg = (m->translation_select == 0 ? 5u : 13u) + (uint32_t)k;
        // The translation arrives scaled by 4096, so the shift recovers the register's value for
        // the comparison and the factor below restores the scale: 5 in the register is 20480 here.
        const uint32_t t = (uint32_t)(m->translation[k] >> 12);
        double p;
        if (scalar_of(s_gtc[reg], s_gtc_s[reg], t, &p)) {
            tr[k] = p * 4096.0;
            precise = true;
        }
    }
    // With no precise input the sums would hold nothing beyond the native result, so no scalar is
    // written.
    if (!precise) return;
    static const uint32_t kOverflow[3] = {0x48000000u, 0x24000000u, 0x12000000u};
    static const uint32_t kIrSat[3] = {0x1000000u, 0x800000u, 0x400000u};
    for (int r = 0; r < 3; ++r) {
        if (m->flag & kOverflow[r]) continue;
        int64_t exact = m->translation[r];
        for (int k = 0; k < 3; ++k) exact += (int64_t)m->matrix[3 * r + k] * m->vector[k];
        // Repeats the row with native integers. If it does not reproduce the reported MAC, the
        // precise sum would not describe that result either, and the row is skipped.
        if ((int64_t)m->mac[r] != (exact >> m->shift)) continue;
        double value = tr[r];
        for (int k = 0; k < 3; ++k) value += mat[3 * r + k] * vec[k];
        // Any nonzero shift is treated as 12 here.
        if (m->shift) value *= 1.0 / 4096.0;
        s_gte_s[25 + r] = {value, m->mac[r], s_gen};
        // IR shares the scalar only if it was not saturated and equals MAC; a clamped IR no longer
        // has the unclamped sum as its value.
        if (!(m->flag & kIrSat[r]) && m->ir[r] == m->mac[r]) s_gte_s[9 + r] = {value, m->ir[r], s_gen};
    }
}

int pgxp_gte_nclip_precise(const uint32_t sxy[3], int64_t* out) {
    if (!g_pgxp_active) return 0;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        const PGXPValue& s = s_gte[12 + i];
        // All three vertices must be current, have both coordinates and carry the caller's native
        // word. One failure gives up the whole result, so precise and native vertices are never
        // mixed.
        if (!current(s) || (s.flags & (PGXP_X | PGXP_Y)) != (PGXP_X | PGXP_Y) || s.tag != sxy[i]) return 0;
        const int32_t nx = lo16s(sxy[i]), ny = hi16s(sxy[i]);
        const bool xl = (s.flags & PGXP_X_LOOSE) != 0, yl = (s.flags & PGXP_Y_LOOSE) != 0;
        if (!(s_preserve_projection && (s.flags & PGXP_UNCLAMPED)) &&
            (!screen_window(s.x, nx, xl) || !screen_window(s.y, ny, yl)))
            return 0;
        // The tolerance applies even to unclamped vertices that were excused from the window test.
        if (!tolerance_ok(s.x, nx, xl) || !tolerance_ok(s.y, ny, yl)) return 0;
        X[i] = s.x;
        Y[i] = s.y;
    }
    s_stats.nclip_precise++;
    // wide enough for any pair of 16.16 values; kept to 64 bits as stored
    const __int128 d = (__int128)(X[1] - X[0]) * (Y[2] - Y[0]) - (__int128)(Y[1] - Y[0]) * (X[2] - X[0]);
    // The result has 32 fraction bits: for (0,0), (1,0), (0,1) it is 65536 * 65536 = 1 << 32, one
    // native unit.
    if (out) *out = (int64_t)(uint64_t)d;
    return 1;
}

int pgxp_get_gte_sxy(uint32_t n, int32_t* x, int32_t* y) { return pgxp_get_gte_sxy_checked(n, 0, 0, x, y); }

int pgxp_get_gte_sxy_checked(uint32_t n, uint32_t native, int check, int32_t* x, int32_t* y) {
    // n from 0 to 3 selects entries 12 to 15, so 3 gives the copy of entry 14. Either output
    // pointer may be null.
    if (n > 3) return 0;
    const PGXPValue& s = s_gte[12 + n];
    if (!current(s) || (s.flags & (PGXP_X | PGXP_Y)) != (PGXP_X | PGXP_Y)) return 0;
    if (check && s.tag != native) return 0;
    if (x) *x = s.x;
    if (y) *y = s.y;
    return 1;
}

int pgxp_get_gte_projection(uint32_t n, uint32_t native, float out[4]) {
    if (n >= 4 || !s_enabled || !s_projection_tracking) return 0;
    const PGXPValue& s = s_gte[12 + n];
    if (!matches(s, native) || (s.flags & 0x0B) != 0x0B) return 0;
    if (out)
        for (int i = 0; i < 4; ++i) out[i] = s.projection[i];
    return 1;
}

void pgxp_store_gte_reg(uint32_t address, uint32_t reg) {
    if (!g_pgxp_active) return;
    PGXPValue* m = word_slot(address);
    if (!m) return;
    ck_log(m);
    // The record is copied with its own tag and no retagging, so readers that compare the tag with
    // the memory word refuse it if the two differ.
    const PGXPValue& s = s_gte[reg & 31u];
    if (!current(s)) return;
    s_stats.swc2_stores++;
    *m = s;
}

int pgxp_store_flagged_gte_sxy(uint32_t address, uint32_t reg, uint32_t native, uint32_t stored) {
    // The stored word may differ from the native one only in the top five bits of each half; the
    // low eleven must agree.
    if (!g_pgxp_active || reg < 12 || reg > 15 || ((native ^ stored) & 0x07FF07FFu) || (address & 3u)) return 0;
    const PGXPValue& s = s_gte[reg];
    if (!matches(s, native) || s.z == 0 || (s.flags & 0x07) != 0x07) return 0;
    // Moves the precise value by the integer difference of the halves, keeping its fraction:
    // native 0x0010 stored as 0x0810 adds 2048 * 65536. The sum is formed in 64 bits so that the
    // next test can refuse overflow before memory is touched.
    const int64_t x = (int64_t)s.x + (int64_t)(lo16s(stored) - lo16s(native)) * 65536;
    const int64_t y = (int64_t)s.y + (int64_t)(hi16s(stored) - hi16s(native)) * 65536;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
    PGXPValue* m = word_slot(address);
    if (!m) return 0;
    ck_log(m);
    *m = s;
    // The tag becomes the word really stored, so later lookups by that word match.
    m->tag = stored;
    m->x = (int32_t)x;
    m->y = (int32_t)y;
    return 1;
}

}  // extern "C"
