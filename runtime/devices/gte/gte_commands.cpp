// The vector, colour and lighting commands of the geometry coprocessor and
// their shared steps, bit for bit as the console computes them (44-bit
// accumulators, saturation, the flags left out of the summary, MVMVA's
// far-colour and garbage-matrix cases).
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_math.h"
#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

namespace {

// Runs the matrix, lighting, colour and depth-averaging commands on the unpacked GTEState. A
// command clears FLAG, runs its steps and folds the error bits into bit 31 last. The steps hand
// data on through the registers: light_transform leaves its result in IR1..IR3, light_color reads
// it there, the colour steps read that in turn, and push_rgb_from_mac takes MAC1..MAC3 into the
// colour FIFO. Their order is therefore part of the result. MVMVA also reports its inputs and
// results to the precision row.
inline int64_t red(const GTEState& s) { return s.rgbc & 0xFFu; }
inline int64_t green(const GTEState& s) { return (s.rgbc >> 8) & 0xFFu; }
inline int64_t blue(const GTEState& s) { return (s.rgbc >> 16) & 0xFFu; }

// The colour of RGBC scaled by IR, as NCDS, CDP and DPCL feed the depth cue.
void depth_cue_colour_by_ir(GTEState& s, uint32_t w) {
    // The products are complete before the call, which overwrites IR1..IR3 as it runs. With red
    // 0x80 and IR1 0x1000 the value is 0x800000; a shift by 12 gives MAC1 0x800, and the push
    // turns that back into 0x80.
    depth_cue_from_mac(s, w, (red(s) * s.ir[1]) << 4, (green(s) * s.ir[2]) << 4, (blue(s) * s.ir[3]) << 4);
}

}  // namespace

void light_transform(GTEState& s, uint32_t w, const int16_t* v) {
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    for (int i = 0; i < 3; ++i) {
        const int16_t* row = &s.llm[3 * i];
        // One product is at most 2^30 and fits an int, but the sum of three may not, so each is
        // widened before adding. The sum cannot come near 2^43, which is why no accumulator test
        // is made here.
        const int64_t sum = (int64_t)(row[0] * v[0]) + (int64_t)(row[1] * v[1]) + (int64_t)(row[2] * v[2]);
        set_mac_ir(s, i + 1, sum, shift, lm);
    }
}

void light_color(GTEState& s, uint32_t w) {
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    // Copied first because set_mac_ir replaces IR1 in the first pass, while rows two and three
    // still need the old value.
    const int32_t ir1 = s.ir[1], ir2 = s.ir[2], ir3 = s.ir[3];
    for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, mat_row44(s, i, s.lcm, s.bk[i], ir1, ir2, ir3), shift, lm);
}

void color_multiply(GTEState& s, uint32_t w) {
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    // Each channel reads only its own IR before overwriting it, so no copies are needed.
    set_mac_ir(s, 1, (red(s) * s.ir[1]) << 4, shift, lm);
    set_mac_ir(s, 2, (green(s) * s.ir[2]) << 4, shift, lm);
    set_mac_ir(s, 3, (blue(s) * s.ir[3]) << 4, shift, lm);
}

// Blends each channel from m towards the far colour by IR0: m + (FC - m) * IR0. With a shift of
// 12, m 0x400000 (byte 0x40), FC 0x800 and IR0 0x800, the difference leaves IR 0x400, the sum is
// 0x600000 and MAC becomes 0x600, pushed as byte 0x60, halfway between 0x40 and 0x80.
void depth_cue_from_mac(GTEState& s, uint32_t w, int64_t m1, int64_t m2, int64_t m3) {
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    const int64_t m[3] = {m1, m2, m3};
    for (int i = 0; i < 3; ++i) {
        const int64_t t = acc44(s, i, ((int64_t)s.fc[i] << 12) - m[i]);
        // The difference may be negative, so the lower bound stays at -0x8000 here whatever lm
        // says; lm applies to the final value only.
        set_mac_ir(s, i + 1, t, shift, false);
        set_mac_ir(s, i + 1, m[i] + (int64_t)s.ir[i + 1] * s.ir[0], shift, lm);
    }
}

// Divides MAC1..MAC3 by 16 and clamps to a byte, flagging a clamp: MAC 0x1234 gives 0x123 and is
// stored as 0xFF. The oldest FIFO entry drops out, and the new one takes its top byte from RGBC.
void push_rgb_from_mac(GTEState& s, uint32_t) {
    const uint32_t r = colour_byte(s, s.mac[1], 1u << 21);
    const uint32_t g = colour_byte(s, s.mac[2], 1u << 20);
    const uint32_t b = colour_byte(s, s.mac[3], 1u << 19);
    s.rgb[0] = s.rgb[1];
    s.rgb[1] = s.rgb[2];
    s.rgb[2] = r | g << 8 | b << 16 | (s.rgbc & 0xFF000000u);
}

void gte_ncs_internal(GTEState& s, uint32_t w, const int16_t* vertex) {
    light_transform(s, w, vertex);
    light_color(s, w);
    push_rgb_from_mac(s, w);
}

void gte_nccs_internal(GTEState& s, uint32_t w, const int16_t* vertex) {
    light_transform(s, w, vertex);
    light_color(s, w);
    color_multiply(s, w);
    push_rgb_from_mac(s, w);
}

void gte_ncds_internal(GTEState& s, uint32_t w, const int16_t* vertex) {
    light_transform(s, w, vertex);
    light_color(s, w);
    // The product with the colour enters the blend unshifted, so color_multiply must not run
    // before it.
    depth_cue_colour_by_ir(s, w);
    push_rgb_from_mac(s, w);
}

namespace {

// A lighting step on V0 (n = 1) or on V0, V1, V2 (n = 3) with FLAG cleared once.
template <void (*Step)(GTEState&, uint32_t, const int16_t*)>
void on_vertices(GTEState& s, uint32_t w, int n) {
    // Clearing outside the loop lets an error on an early vertex survive to the summary. With n =
    // 3 the three pushes replace the whole colour FIFO.
    s.flag = 0;
    for (int i = 0; i < n; ++i) Step(s, w, &s.v[3 * i]);
    flag_summary(s);
}

}  // namespace

void gte_ncs(GTEState& s, uint32_t w) { on_vertices<gte_ncs_internal>(s, w, 1); }
void gte_nct(GTEState& s, uint32_t w) { on_vertices<gte_ncs_internal>(s, w, 3); }
void gte_nccs(GTEState& s, uint32_t w) { on_vertices<gte_nccs_internal>(s, w, 1); }
void gte_ncct(GTEState& s, uint32_t w) { on_vertices<gte_nccs_internal>(s, w, 3); }
void gte_ncds(GTEState& s, uint32_t w) { on_vertices<gte_ncds_internal>(s, w, 1); }
void gte_ncdt(GTEState& s, uint32_t w) { on_vertices<gte_ncds_internal>(s, w, 3); }

namespace {

// FLAG cleared, the colour steps, one push, the summary.
template <class Steps>
void colour_command(GTEState& s, uint32_t w, Steps steps) {
    s.flag = 0;
    // The steps must leave their result in MAC1..MAC3, since the push reads those and not IR.
    steps();
    push_rgb_from_mac(s, w);
    flag_summary(s);
}

}  // namespace

// Enters the lighting chain at light_color, with IR1..IR3 as they stand taking the place of a
// transformed vertex.
void gte_cc(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] {
        light_color(s, w);
        color_multiply(s, w);
    });
}

void gte_cdp(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] {
        light_color(s, w);
        depth_cue_colour_by_ir(s, w);
    });
}

void gte_dpcs(GTEState& s, uint32_t w) {
    // A byte shifted by 16 has the scale of a colour times an IR of 0x1000 shifted by 4, so both
    // kinds of caller feed the blend alike.
    colour_command(s, w, [&] { depth_cue_from_mac(s, w, red(s) << 16, green(s) << 16, blue(s) << 16); });
}

void gte_intpl(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] {
        // With sf set and IR0 zero this returns IR1..IR3 unchanged, apart from the clamp of
        // negative values under lm.
        depth_cue_from_mac(s, w, (int64_t)s.ir[1] << 12, (int64_t)s.ir[2] << 12, (int64_t)s.ir[3] << 12);
    });
}

void gte_dpcl(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] { depth_cue_colour_by_ir(s, w); });
}

// Each pass reads the oldest FIFO entry, which the previous push advanced.
void gte_dpct(GTEState& s, uint32_t w) {
    s.flag = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t c = s.rgb[0];
        depth_cue_from_mac(s, w, (int64_t)(c & 0xFFu) << 16, (int64_t)((c >> 8) & 0xFFu) << 16,
                           (int64_t)((c >> 16) & 0xFFu) << 16);
        // The top byte of the pushed entry comes from RGBC, not from the entry just read. After
        // three passes no original entry is left.
        push_rgb_from_mac(s, w);
    }
    flag_summary(s);
}

void gte_sqr(GTEState& s, uint32_t w) {
    s.flag = 0;
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    // Without sf the squares saturate early: 181 gives 32761 and fits, 182 gives 33124 and is
    // clamped to 0x7FFF with its flag.
    for (int i = 1; i <= 3; ++i) set_mac_ir(s, i, (int64_t)s.ir[i] * s.ir[i], shift, lm);
    flag_summary(s);
}

// Cross product of IR with the rotation matrix's diagonal.
void gte_op(GTEState& s, uint32_t w) {
    s.flag = 0;
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    const int64_t d1 = s.rt[0], d2 = s.rt[4], d3 = s.rt[8];
    // Copies, because each component needs two IR values and set_mac_ir overwrites one per line.
    const int64_t ir1 = s.ir[1], ir2 = s.ir[2], ir3 = s.ir[3];
    set_mac_ir(s, 1, ir3 * d2 - ir2 * d3, shift, lm);
    set_mac_ir(s, 2, ir1 * d3 - ir3 * d1, shift, lm);
    set_mac_ir(s, 3, ir2 * d1 - ir1 * d2, shift, lm);
    flag_summary(s);
}

void gte_gpf(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] {
        for (int i = 1; i <= 3; ++i) set_mac_ir(s, i, (int64_t)s.ir[0] * s.ir[i], gte_shift(w), gte_lm(w));
    });
}

// The MAC present at entry is shifted up into the 44-bit accumulator, so a
// large MAC with sf set raises the MAC overflow flags as on the console.
void gte_gpl(GTEState& s, uint32_t w) {
    colour_command(s, w, [&] {
        const int shift = gte_shift(w);
        for (int i = 1; i <= 3; ++i) {
            // MAC 0x7FFFFFFF shifted by 12 lies 4096 short of 2^43, so an IR0 * IRi product of
            // 4096 already raises the positive overflow flag and the accumulator wraps to -2^43.
            const int64_t acc = acc44(s, i - 1, ((int64_t)s.mac[i] << shift) + (int64_t)s.ir[0] * s.ir[i]);
            set_mac_ir(s, i, acc, shift, gte_lm(w));
        }
    });
}

namespace {

void average_z(GTEState& s, int64_t p) {
    if (p > 0x7FFFFFFFll) s.flag |= 1u << 16;
    else if (p < -0x80000000ll) s.flag |= 1u << 15;
    s.mac[0] = (int32_t)p;
    // Taken from the full 64-bit product and not from MAC0, so a product too large for MAC0 still
    // clamps OTZ to 0xFFFF instead of wrapping. For example ZSF3 0x400 with depths 100, 200 and
    // 300 gives 614400, and OTZ 150.
    const int64_t z = p >> 12;
    if (z < 0) {
        s.otz = 0;
        s.flag |= 1u << 18;
    } else if (z > 0xFFFF) {
        s.otz = 0xFFFF;
        s.flag |= 1u << 18;
    } else {
        s.otz = (uint16_t)z;
    }
    flag_summary(s);
}

}  // namespace

void gte_avsz3(GTEState& s, uint32_t) {
    s.flag = 0;
    average_z(s, (int64_t)s.zsf3 * ((int64_t)s.sz[1] + s.sz[2] + s.sz[3]));
}

void gte_avsz4(GTEState& s, uint32_t) {
    s.flag = 0;
    average_z(s, (int64_t)s.zsf4 * ((int64_t)s.sz[0] + s.sz[1] + s.sz[2] + s.sz[3]));
}

void gte_mvmva(GTEState& s, uint32_t w) {
    s.flag = 0;
    const int shift = gte_shift(w);
    const bool lm = gte_lm(w);
    const uint32_t mx = (w >> 17) & 3u, vx = (w >> 15) & 3u, tx = (w >> 13) & 3u;

    // Matrix and vector are copied because either may come from IR, which the rows below
    // overwrite; the precision record also needs them as they were used.
    int16_t m[9];
    if (mx == 3) {
        // the console's garbage matrix
        const int16_t r16 = (int16_t)(red(s) << 4);
        const int16_t rows[9] = {(int16_t)-r16, r16, s.ir[0], s.rt[2], s.rt[2], s.rt[2], s.rt[4], s.rt[4], s.rt[4]};
        for (int i = 0; i < 9; ++i) m[i] = rows[i];
    } else {
        const int16_t* src = mx == 0 ? s.rt : mx == 1 ? s.llm : s.lcm;
        for (int i = 0; i < 9; ++i) m[i] = src[i];
    }
    int16_t v[3];
    for (int i = 0; i < 3; ++i) v[i] = vx == 3 ? s.ir[1 + i] : s.v[3 * vx + i];
    int64_t t[3] = {0, 0, 0};
    if (tx != 3) {
        const int32_t* src = tx == 0 ? s.tr : tx == 1 ? s.bk : s.fc;
        for (int i = 0; i < 3; ++i) t[i] = src[i];
    }

    for (int i = 0; i < 3; ++i) {
        const int16_t* row = &m[3 * i];
        if (tx == 2) {
            // far colour: the translation and first column only raise flags
            const int64_t first = acc44(s, i, (t[i] << 12) + (int64_t)(row[0] * v[0]));
            // Only the saturation flag matters; the returned value is dropped and the next line
            // sets IR.
            sat_ir(s, i + 1, (int32_t)(first >> shift), false);
            set_mac_ir(s, i + 1, (int64_t)(row[1] * v[1]) + (int64_t)(row[2] * v[2]), shift, lm);
        } else {
            set_mac_ir(s, i + 1, mat_row44(s, i, m, t[i], v[0], v[1], v[2]), shift, lm);
        }
    }
    flag_summary(s);

    // Comes after the summary so that the record's FLAG is final. The far-colour translation is
    // recorded too, although it did not enter MAC.
    if (!s_gte_replay_sandbox) {
        PGXPMvmva rec;
        rec.matrix_select = mx;
        rec.vector_select = vx;
        rec.translation_select = tx;
        rec.shift = (uint32_t)shift;
        for (int i = 0; i < 9; ++i) rec.matrix[i] = m[i];
        for (int i = 0; i < 3; ++i) {
            rec.vector[i] = v[i];
            rec.translation[i] = t[i] << 12;
            rec.mac[i] = s.mac[1 + i];
            rec.ir[i] = s.ir[1 + i];
        }
        rec.flag = s.flag;
        // The record lives on this stack frame, so the receiver may use the pointer only during
        // the call.
        g_precision_row->gte_mvmva(&rec);
    }
}

}  // namespace KelvaniteV4::GTE
