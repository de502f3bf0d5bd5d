// Verifier of the enhanced audio path. The shadow mix only earns the output
// after whole windows in which its envelope tracks the exact mix in level
// and shape; three bad windows in a row send it back, and each time it must
// prove itself over twice as many windows (at most 16).
#include "devices/spu/audio_shadow.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr float kFollow = 0.0075f;
constexpr uint32_t kDecimation = 64;
constexpr double kQuiet = 0.002;
constexpr double kSteadyVariance = 1e-10;
constexpr double kMinDeviation = 1e-12;
constexpr uint32_t kFirstEntry = 56;
constexpr uint32_t kMaxLag = 28;
constexpr uint32_t kDegradeStreak = 3;
constexpr uint32_t kMaxPasses = 16;

enum Outcome { RECORDED, PASS, FAIL };

bool ratio_in_band(double r) { return r >= 0.55 && r <= 1.6; }

// Pearson correlation of the canonical entries kFirstEntry.. against the
// shadow entries 2 * lag earlier, averaged over the channels that move;
// *any reports whether some lag had a moving channel.
double best_correlation(const ShadowVerifier* v, bool* any)
{
    double best = 0.0;
    *any = false;
    const uint32_t n = SHADOW_VERIFIER_HISTORY - kFirstEntry;
    for (uint32_t lag = 0; lag <= kMaxLag; ++lag) {
        double sum = 0.0;
        int channels = 0;
        for (int ch = 0; ch < 2; ++ch) {
            double ma = 0.0, mb = 0.0;
            for (uint32_t i = kFirstEntry; i < SHADOW_VERIFIER_HISTORY; ++i) {
                ma += v->canon_hist[i][ch];
                mb += v->shadow_hist[i - 2 * lag][ch];
            }
            ma /= n;
            mb /= n;
            double saa = 0.0, sbb = 0.0, sab = 0.0;
            for (uint32_t i = kFirstEntry; i < SHADOW_VERIFIER_HISTORY; ++i) {
                const double a = v->canon_hist[i][ch] - ma, b = v->shadow_hist[i - 2 * lag][ch] - mb;
                saa += a * a;
                sbb += b * b;
                sab += a * b;
            }
            if (saa > kMinDeviation && sbb > kMinDeviation) {
                sum += sab / sqrt(saa * sbb);
                ++channels;
            }
        }
        if (!channels) continue;
        const double k = sum / channels;
        if (!*any || k > best) best = k;
        *any = true;
    }
    return best;
}

// Until the gain is calibrated: a ratio far off fails at once, one close
// to 1 passes, one moderately off is recorded, and three recordings that
// agree within 10 % set the gain that brings the shadow level to the
// canonical one.
Outcome calibrate(ShadowVerifier* v, double r)
{
    if (r < 0.2 || r > 5.0) return FAIL;
    if (r >= 0.85 && r <= 1.15) return PASS;
    if (v->ratio_count >= 6) {
        // six recordings never agreed: judge by the ordinary band
        return (r < 0.85 ? r >= 0.55 : r <= 1.6) ? PASS : FAIL;
    }
    v->ratio_hist[v->ratio_count % 3] = (float)r;
    v->ratio_count += 1;
    if (v->ratio_count >= 3) {
        const double m = ((double)v->ratio_hist[0] + v->ratio_hist[1] + v->ratio_hist[2]) / 3.0;
        bool agree = true;
        for (float h : v->ratio_hist)
            if (fabs(h - m) > 0.1 * m) agree = false;
        if (agree) {
            double gain = v->gain / m;
            if (gain < 0.25) gain = 0.25;
            if (gain > 4.0) gain = 4.0;
            v->gain = (float)gain;
            v->calibrated = 1;
            v->fail_streak = 0;
        }
    }
    return RECORDED;
}

int judge_window(ShadowVerifier* v)
{
    double mean[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < SHADOW_VERIFIER_HISTORY; ++i) {
        mean[0] += v->canon_hist[i][0];
        mean[1] += v->canon_hist[i][1];
        mean[2] += v->shadow_hist[i][0];
        mean[3] += v->shadow_hist[i][1];
    }
    for (double& m : mean) m /= SHADOW_VERIFIER_HISTORY;
    const double c = (mean[0] + mean[1]) / 2.0;
    if (c < kQuiet) return SHADOW_NO_VERDICT;
    const double r = ((mean[2] + mean[3]) / 2.0) / c;
    v->last_level_ratio = (float)r;

    double variance = 0.0;
    for (uint32_t i = 0; i < SHADOW_VERIFIER_HISTORY; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            const double d = v->canon_hist[i][ch] - mean[ch];
            variance += d * d;
        }
    variance /= 2.0 * SHADOW_VERIFIER_HISTORY;

    Outcome outcome;
    double k;
    if (variance <= kSteadyVariance) {
        k = 1.0;  // a steady level has no shape to compare
        if (!v->calibrated) outcome = calibrate(v, r);
        else outcome = ratio_in_band(r) ? PASS : FAIL;
    } else {
        bool any;
        k = best_correlation(v, &any);
        if (!any) {
            k = 0.0;
            outcome = FAIL;  // nothing moves in both mixes: no shape agreement to show
        } else if (!v->calibrated && k >= 0.7) {
            outcome = calibrate(v, r);
        } else if (!ratio_in_band(r)) {
            outcome = FAIL;
        } else {
            outcome = k >= 0.5 ? PASS : FAIL;
        }
    }
    v->last_correlation = (float)k;

    if (outcome == RECORDED) return SHADOW_NO_VERDICT;
    if (outcome == PASS) {
        if (!v->engaged) {
            v->passes += 1;
            if (v->passes >= v->passes_required) {
                v->engaged = 1;
                v->fail_streak = 0;
            }
        } else if (v->fail_streak > 0) {
            v->fail_streak -= 1;
        }
        return SHADOW_PASS;
    }
    if (!v->engaged) {
        v->passes = 0;
        return SHADOW_FAIL;
    }
    v->fail_streak += 1;
    if (v->fail_streak < kDegradeStreak) return SHADOW_FAIL;
    snprintf(v->reason, sizeof v->reason,
             "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", k, r);
    v->passes_required = v->passes_required * 2 < kMaxPasses ? v->passes_required * 2 : kMaxPasses;
    v->engaged = 0;
    v->passes = 0;
    v->fail_streak = 0;
    v->degrade_count += 1;
    return SHADOW_FAIL;
}

}  // namespace

extern "C" {

void shadow_verifier_init(ShadowVerifier* v)
{
    if (!v) return;
    memset(v, 0, sizeof *v);
    v->gain = 1.0f;
    v->passes_required = 1;
}

int shadow_verifier_judge(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r)
{
    if (!v) return SHADOW_NO_VERDICT;
    const float x[4] = {fabsf(canon_l), fabsf(canon_r), fabsf(shadow_l), fabsf(shadow_r)};
    for (int i = 0; i < 4; ++i) v->env[i] += (x[i] - v->env[i]) * kFollow;
    if (++v->decimation < kDecimation) return SHADOW_NO_VERDICT;
    v->decimation = 0;
    v->canon_hist[v->hist_index][0] = v->env[0];
    v->canon_hist[v->hist_index][1] = v->env[1];
    v->shadow_hist[v->hist_index][0] = v->env[2];
    v->shadow_hist[v->hist_index][1] = v->env[3];
    if (++v->hist_index < SHADOW_VERIFIER_HISTORY) return SHADOW_NO_VERDICT;
    v->hist_index = 0;
    return judge_window(v);
}

}  // extern "C"
