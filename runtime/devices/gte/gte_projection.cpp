// RTPS/RTPT: one vertex rotated and translated into view space, divided by
// its depth, offset to the screen and pushed into the screen and depth
// FIFOs, bit-exact; around it the host's hooks (field-of-view scale,
// widescreen squash and expansion, render pose, precise hand-off, the
// post-effects capture). Floating point only on the pose and precision paths.
#include <math.h>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_math.h"
#include "devices/gte/gte_precision.h"
#include "devices/gte/gte_projection_state.h"
#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

namespace {

// The return address lies 8 bytes past the calling jump (the jump and its delay slot), and the
// mask drops the segment bits: 0x80012348 gives 0x00012340. The table entries must have that form.
bool dome_site_match() {
    if (s_ws_dome_call_sites_n <= 0) return false;
    const uint32_t site = (s_gte_caller_ra - 8) & 0x1FFFFFFFu;
    for (int32_t i = 0; i < s_ws_dome_call_sites_n; ++i)
        if (s_ws_dome_call_sites[i] == site) return true;
    return false;
}

void count_sz(uint32_t sz3) {
    if (s_gte_replay_sandbox) return;
    const int32_t z = (int32_t)sz3;
    if (z < s_ws_sz_min) s_ws_sz_min = z;
    if (z > s_ws_sz_max) s_ws_sz_max = z;
    s_ws_sz_n++;
}

void count_far() {
    if (!s_gte_replay_sandbox) s_ws_sz_far++;
}

// Limits a 16.16 position to about ±4096 pixels, so it fits the 32-bit arguments of the precision
// layer.
int32_t clamp_precise(int64_t v) {
    return v < -0x10000000ll ? -0x10000000 : v > 0x0FFFFFFFll ? 0x0FFFFFFF : (int32_t)v;
}

// The widescreen factor applied to X0 = q * IR1, remembered for the
// precision layer.
struct XScale {
    int32_t num = 1, den = 1;
    bool squashed = false;
};

// Squash applies unless the ratio is 1, the picture is shown in native 4:3 or the call site is
// listed. With suppression on, far points escape it: they stay unchanged, or are expanded when the
// dome mode is on. Listed sites and unsquashed pictures can reach only the expansion. With 3/4, an
// X0 of 400 becomes 300; the division truncates toward zero.
int64_t widescreen_x(int64_t x0, uint32_t sz3, XScale& k) {
    bool counted = false, expand = false;
    const bool site = dome_site_match();
    if (s_ws_xnum != s_ws_xden && !g_ws_row->present_native_43() && !site) {
        if (s_ws_suppress) {
            count_sz(sz3);
            counted = true;
            if ((int32_t)sz3 >= s_ws_far_threshold) {
                count_far();
                if (!s_ws_dome_on) return x0;
                expand = true;
            }
        }
        if (!expand) {
            k = {s_ws_xnum, s_ws_xden, true};
            return x0 * s_ws_xnum / s_ws_xden;
        }
    } else if (!s_ws_dome_on) {
        return x0;
    }
    // expansion path
    if (s_ws_dome_num == s_ws_dome_den || g_ws_row->present_native_43()) return x0;
    // Points that came through the suppression branch were already counted and found to be far;
    // this keeps them from entering the statistics twice.
    if (!counted) {
        count_sz(sz3);
        if ((int32_t)sz3 < s_ws_far_threshold) return x0;
        count_far();
    }
    k = {s_ws_dome_num, s_ws_dome_den, false};
    return x0 * s_ws_dome_num / s_ws_dome_den;
}

}  // namespace

// Needs the flag register cleared by the caller and leaves the summary bit to it, since RTPT
// gathers flags over three vertices.
void gte_rtps_internal(GTEState& s, const int16_t* v, bool last, uint32_t w) {
    const int shift = gte_shift(w);
    const bool sf = shift != 0;
    const bool lm = gte_lm(w);
    const GteRenderPose& pose = s_render_pose;

    // 1. modes
    const bool projective = pose.projective != 0 && g_render_row->render_projective_enabled();
    const bool precise = projective && pose.precise != 0;
    const bool rotate = s_render_rotate;

    // 2.-3. view space, the first two additions tested and reduced
    int64_t m[3];
    for (int i = 0; i < 3; ++i) {
        int64_t t = s.tr[i];
        // With a rotating pose the view offset must be added after the rotation, and the precise
        // pose brings its own translation, so it is added here only when neither is in use.
        if (!precise && !rotate) t += s_render_view[i];
        const int16_t* row = &s.rt[3 * i];
        int64_t acc = acc44(s, i, (t << 12) + (int64_t)(row[0] * v[0]));
        acc = acc44(s, i, acc + (int64_t)(row[1] * v[1]));
        m[i] = acc + (int64_t)(row[2] * v[2]);
    }

    // 4.-5. render pose
    if (precise) {
        const double* r = pose.rotation_f64;
        const double* t = pose.translation_f64;
        // Each row reads all three old components, so the results are gathered in p before m is
        // overwritten. m carries 12 fraction bits, hence the 4096 on the translation.
        int64_t p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = llround(((r[3 * i] * (double)m[0] + 4096.0 * t[i]) + r[3 * i + 1] * (double)m[1]) +
                           r[3 * i + 2] * (double)m[2]);
        for (int i = 0; i < 3; ++i) m[i] = p[i];
    } else if (rotate) {
        const int32_t* r = pose.rotation;
        int64_t p[3];
        for (int i = 0; i < 3; ++i) {
            // A 32-bit factor times a 44-bit component exceeds 64 bits. The rotation has 12
            // fraction bits, so 4096 is 1.0 and the shift returns the sum to the scale of m.
            const __int128 sum = (__int128)r[3 * i] * m[0] + (__int128)r[3 * i + 1] * m[1] + (__int128)r[3 * i + 2] * m[2];
            p[i] = (int64_t)(sum >> 12) + ((int64_t)s_render_view[i] << 12);
        }
        for (int i = 0; i < 3; ++i) m[i] = p[i];
    }

    // 6.-7.
    for (int i = 0; i < 3; ++i) flag_mac44(s, i, m[i]);
    for (int i = 0; i < 3; ++i) s.mac[1 + i] = (int32_t)(m[i] >> shift);
    s.ir[1] = sat_ir(s, 1, s.mac[1], lm);
    s.ir[2] = sat_ir(s, 2, s.mac[2], lm);

    // 8. IR3 clamps from MAC3 but flags from the depth, whatever sf says
    const int32_t z = (int32_t)(m[2] >> 12);
    const int32_t ir3_lo = lm ? 0 : -0x8000;
    s.ir[3] = (int16_t)(s.mac[3] < ir3_lo ? ir3_lo : s.mac[3] > 0x7FFF ? 0x7FFF : s.mac[3]);
    if (z < -0x8000 || z > 0x7FFF) s.flag |= 1u << 22;
    s.sz[0] = s.sz[1];
    s.sz[1] = s.sz[2];
    s.sz[2] = s.sz[3];
    if (z < 0) {
        s.sz[3] = 0;
        s.flag |= 1u << 18;
    } else if (z > 0xFFFF) {
        s.sz[3] = 0xFFFF;
        s.flag |= 1u << 18;
    } else {
        s.sz[3] = (uint16_t)z;
    }
    const uint32_t sz3 = s.sz[3];

    // 9. quotient
    const uint32_t h = gte_h_scaled(s.h);
    const uint32_t q = gte_divide(s, h, sz3);

    // 10.-11. widescreen, probe and post-effects capture
    XScale k;
    // Called even when the pose supplies the position and x0 goes unused, because it also gathers
    // the depth statistics and fills k.
    const int64_t x0 = widescreen_x((int64_t)q * s.ir[1], sz3, k);
    if (!s_gte_replay_sandbox) {
        dome_probe_count(sz3);
        postfx_projection_publish(s.h, s.ofx, s.ofy);
    }

    // 12. screen position, 16.16
    int64_t x, y;
    // The depth test guards the divisions below; at depth 0 the ordinary quotient path is taken.
    const bool pose_projection = pose.projective != 0 && sz3 != 0;
    if (pose_projection) {
        // The focal length is 16.16 like the offsets: IR1 100, focal length 320.0 and depth 400
        // give 80.0 pixels.
        int64_t px = (int64_t)s.ir[1] * pose.focal_x / (int64_t)sz3;
        int64_t py = (int64_t)s.ir[2] * pose.focal_y / (int64_t)sz3;
        if (pose.h_divisor != 0) {
            px = px * h / pose.h_divisor;
            py = py * h / pose.h_divisor;
        }
        x = (int64_t)s.ofx + pose.offset_x + px;
        y = (int64_t)s.ofy + pose.offset_y + py;
    } else {
        // q has 16 fraction bits: with q = 0x8000 (0.5), IR1 100 and OFX 160.0, x is 210.0.
        x = x0 + s.ofx;
        y = (int64_t)q * s.ir[2] + s.ofy;
    }
    const double hs = pose.h_divisor == 0 ? 1.0 : (double)h / pose.h_divisor;
    // Replaces the integer result with one from the unsaturated view position. It needs a depth of
    // at least 1 (0x1000 with 12 fraction bits); otherwise the values above stand.
    if (projective && m[2] >= 0x1000 && sf && !lm) {
        x = llround((double)pose.focal_x * (double)m[0] / (double)m[2] * hs) + pose.offset_x + s.ofx;
        y = llround((double)pose.focal_y * (double)m[1] / (double)m[2] * hs) + pose.offset_y + s.ofy;
    }

    // 13. saturation and the screen FIFO
    constexpr int64_t k31 = int64_t(1) << 31;
    if (x >= k31 || y >= k31) s.flag |= 1u << 16;
    if (x < -k31 || y < -k31) s.flag |= 1u << 15;
    int64_t sx = x >> 16, sy = y >> 16;
    if (sx < -0x400) { sx = -0x400; s.flag |= 1u << 14; }
    else if (sx > 0x3FF) { sx = 0x3FF; s.flag |= 1u << 14; }
    if (sy < -0x400) { sy = -0x400; s.flag |= 1u << 13; }
    else if (sy > 0x3FF) { sy = 0x3FF; s.flag |= 1u << 13; }
    // The mask keeps the sign bits of a negative sx out of the SY half: sx -1, sy 2 gives
    // 0x0002FFFF.
    const uint32_t sxy2 = ((uint32_t)sy << 16) | ((uint32_t)sx & 0xFFFFu);
    s.sxy[0] = s.sxy[1];
    s.sxy[1] = s.sxy[2];
    s.sxy[2] = s.sxy[3] = sxy2;
    g_ws_row->note_gte_sxy((int)sx, (int)sy);

    if (!s_gte_replay_sandbox) {
        // 14. precise hand-off
        const GtePrecisionRow* pg = g_precision_row;
        const int32_t xc = clamp_precise(x), yc = clamp_precise(y);
        if (pose_projection) {
            pg->gte_push_sxy(xc, yc, sz3, sxy2);
        } else if (pg->preserve_projection() && pg->active()) {
            int32_t px = 0, py = 0;
            const int r = pg->project_precise(m[0], m[1], m[2], shift, s.ir[1], s.ir[2], (int32_t)sz3, h, s.ofx,
                                              s.ofy, k.num, k.den, &px, &py);
            // Result 2 is pushed without the acceptance test and marked unclamped with its depth;
            // result 1 must first pass ppp_accept against the integer position. Everything else
            // falls back to the clamped native position.
            if (r == 2) {
                pg->gte_push_sxy(px, py, sz3, sxy2);
                pg->gte_mark_unclamped((uint32_t)z);
            } else if (r == 1 && pg->ppp_accept(px, py, sxy2)) {
                pg->gte_push_sxy(px, py, sz3, sxy2);
            } else {
                pg->gte_push_sxy(xc, yc, sz3, sxy2);
            }
        } else {
            pg->gte_push_sxy(xc, yc, sz3, sxy2);
        }

        // 14./16. projection record: screen position times depth, depth, scale
        if (sf && !lm && (projective || !pose_projection) && pg->projection_tracking()) {
            float rec[4];
            if (projective) {
                const double dz = (double)m[2] * (1.0 / 4096.0);
                rec[0] = (float)(((double)pose.offset_x + s.ofx) * (1.0 / 65536.0) * dz +
                                 hs * pose.focal_x * (1.0 / 65536.0) * (double)m[0] * (1.0 / 4096.0));
                rec[1] = (float)(((double)pose.offset_y + s.ofy) * (1.0 / 65536.0) * dz +
                                 hs * pose.focal_y * (1.0 / 65536.0) * (double)m[1] * (1.0 / 4096.0));
                rec[2] = (float)dz;
                rec[3] = 1.0f;
            } else {
                // MAC1 is used and not IR1, so saturation does not bend the record. With OFX
                // 160.0, depth 400, MAC1 100 and h 320, rec[0] is 64000 + 32000 = 96000, and
                // dividing by the depth gives 240. The factors follow the choice made in
                // widescreen_x.
                double fx = (double)s.mac[1] * h;
                if (k.squashed) fx = fx * s_ws_xnum / s_ws_xden;
                else if (s_ws_dome_on && s_ws_dome_num != s_ws_dome_den && !g_ws_row->present_native_43() &&
                         (int32_t)sz3 >= s_ws_far_threshold)
                    fx = fx * s_ws_dome_num / s_ws_dome_den;
                const double zz = (double)(m[2] >> 12);
                rec[0] = (float)(s.ofx * (1.0 / 65536.0) * zz + fx);
                rec[1] = (float)(s.ofy * (1.0 / 65536.0) * zz + (double)s.mac[2] * h);
                rec[2] = (float)zz;
                rec[3] = (float)(h * 0.5);
            }
            pg->gte_set_projection(rec);
        }

        // 15. geometry-correction cache; saturated positions are never stored
        if (sx >= -1023 && sx <= 1022 && sy >= -1023 && sy <= 1022) precision_cache_note((int32_t)sx, (int32_t)sy, x, y);
    }

    // 17. depth cue
    if (last) {
        // MAC0 keeps the low 32 bits, while IR0 is clamped to 0..0x1000 from the full sum: DQA
        // 256, q 0x8000 and DQB 0 give 8388608, and shifted by 12 that is 0x800.
        const int64_t p = (int64_t)s.dqa * q + s.dqb;
        s.mac[0] = (int32_t)p;
        if (p >= k31) {
            s.flag |= 1u << 16 | 1u << 12;
            s.ir[0] = 0x1000;
        } else if (p < -k31) {
            s.flag |= 1u << 15 | 1u << 12;
            s.ir[0] = 0;
        } else {
            const int64_t d = p >> 12;
            if (d < 0) { s.ir[0] = 0; s.flag |= 1u << 12; }
            else if (d > 0x1000) { s.ir[0] = 0x1000; s.flag |= 1u << 12; }
            else s.ir[0] = (int16_t)d;
        }
    }
}

void gte_rtps(GTEState& s, uint32_t w) {
    s.flag = 0;
    gte_rtps_internal(s, &s.v[0], true, w);
    flag_summary(s);
}

// The flags of all three vertices accumulate in one register, and only the third vertex sets MAC0
// and IR0 through the depth cue.
void gte_rtpt(GTEState& s, uint32_t w) {
    s.flag = 0;
    for (int i = 0; i < 3; ++i) gte_rtps_internal(s, &s.v[3 * i], i == 2, w);
    flag_summary(s);
}

}  // namespace KelvaniteV4::GTE
