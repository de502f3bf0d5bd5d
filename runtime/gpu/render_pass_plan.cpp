// Pass planning and costing. The cost estimate is the median of three
// fresh samples (one slow first pass must not decide it), then a moving
// average; it is re-measured on a window that widens while re-measurements
// keep agreeing with the old estimate.
#include "gpu/render_pass_plan.h"

#include <math.h>

#include <algorithm>

#include "config/psx_switches.h"

namespace {

// Turns present times into a small set of phases inside one guest frame, limited by what the
// measured cost of a pass allows. Cost samples flow into an estimate, the planner divides the
// budget by it, and counted plans start a new measurement from time to time. The selection
// functions then map a display time to stored images and find the slot to show or overwrite.
// Nothing is kept here between calls: the caller owns each record and passes it in.
constexpr uint32_t kMaxCandidates = 64;
constexpr uint32_t kMaxPhases = 16;
constexpr uint32_t kMaxSlots = 32;
constexpr uint32_t kDefaultWindow = 30;

double median3(const double s[3])
{
    // For 9, 2, 4: the smaller of the first pair is 2, the smaller of 9 and 4 is 4, and the larger
    // of those is 4.
    return std::max(std::min(s[0], s[1]), std::min(std::max(s[0], s[1]), s[2]));
}

bool oldest_of(uint32_t mask, const uint32_t* stamps, uint32_t n, int skip, int* found)
{
    *found = -1;
    // n must not exceed 32, the width of the mask; the callers clamp it to kMaxSlots. On equal
    // stamps the lower index wins.
    for (uint32_t i = 0; i < n; i++) {
        if (!(mask & (1u << i)) || int(i) == skip) continue;
        if (*found < 0 || stamps[i] < stamps[*found]) *found = int(i);
    }
    return *found >= 0;
}

} // namespace

extern "C" {

uint32_t render_pass_plan_phases(const RenderPassPlanInput* in, uint16_t* phases, uint32_t* wanted)
{
    if (wanted) *wanted = 0;
    if (!in || !phases || in->max_phases == 0) return 0;
    // The comparisons are written as !(a > b) so that a NaN is refused as well.
    if (!isfinite(in->frame_length) || !(in->frame_length > 0) || !isfinite(in->present_step) ||
        !(in->present_step > 0) || !isfinite(in->first_present) || !isfinite(in->frame_start))
        return 0;
    const double end = in->frame_start + in->frame_length;
    double t = in->first_present;
    // Moves to the first present strictly after the frame start. With start 100, step 30 and first
    // present 0, floor gives 3, plus 1 is 4 steps, so t is 120; a present exactly at 100 moves to
    // 130.
    if (t <= in->frame_start) t += (floor((in->frame_start - t) / in->present_step) + 1.0) * in->present_step;
    if (!(t < end)) return 0;
    double cand[kMaxCandidates];
    uint32_t n = 0;
    for (uint32_t k = 0; n < kMaxCandidates; k++) {
        const double at = t + k * in->present_step;
        if (!(at < end)) break;
        const double phase = (at - in->frame_start) / in->frame_length;
        // a present that rounds to 1 in 16.16 is the next frame's own: at
        // large clock values a present at the end lands a hair inside it
        if (phase >= 1.0 || floor(65536.0 * phase + 0.5) >= 65536.0) break;
        // Too close to the frame's own image to be worth a pass. It continues instead of breaking
        // because later presents have larger phases.
        if (phase < 1.0 / 64.0) continue;
        cand[n++] = phase;
    }
    if (n == 0) return 0;
    if (wanted) *wanted = n;
    uint32_t count = std::min(in->max_phases, std::min(n, kMaxPhases));
    if (in->budget >= 0) {
        if (in->cost > 0) {
            const double fit = floor(in->budget / in->cost);
            // Budget 10 at cost 4 fits 2 passes. The comparison comes before the cast, so a huge
            // quotient is never converted to an integer.
            count = fit < count ? uint32_t(std::max(0.0, fit)) : count;
        } else {
            // Without a measured cost a single pass is allowed, enough to yield a sample without
            // risking the whole budget.
            count = in->budget > 0 ? std::min(count, 1u) : 0;
        }
    }
    if (count == 0) return 0;
    uint32_t written = 0;
    long previous = -1;
    for (uint32_t k = 0; k < count; k++) {
        // Spreads a reduced count evenly by taking the middle of each share: 2 out of 5 candidates
        // gives 1.25 and 3.75, so indices 1 and 3.
        long idx = count == n ? long(k) : long((k + 0.5) * n / count);
        if (idx >= long(n)) idx = long(n) - 1;
        if (idx == previous) continue;
        previous = idx;
        // Rounds to Q16: phase 0.2 becomes 13107. The clamp keeps the result off 0 and inside 16
        // bits.
        const double q = floor(65536.0 * cand[idx] + 0.5);
        phases[written++] = uint16_t(std::clamp(q, 1.0, 65535.0));
    }
    return written;
}

int render_pass_select(const uint32_t* stamps, uint32_t count, double x, uint32_t* lower, uint32_t* upper,
                       float* fraction)
{
    // Stamps are Q16 and expected in rising order. With stamps 0, 32768, 65536 and x 0.75, X is
    // 49152, which gives images 1 and 2 at fraction 0.5.
    if (!stamps || count == 0) return 0;
    const double X = x * 65536.0;
    uint32_t lo = 0, hi = 0;
    float f = 0.0f;
    // At or before the first stamp, both indices stay 0 with no blending; past the last stamp,
    // both become the last index.
    if (!(X <= stamps[0])) {
        uint32_t i = 0;
        while (i + 1 < count && X >= stamps[i + 1]) i++;
        if (i + 1 >= count) {
            lo = hi = count - 1;
        } else {
            const double a = stamps[i], b = stamps[i + 1];
            const double g = a >= b ? 0.0 : (X - a) / (b - a);
            // Within 1/256 of a stamp a single image is returned, which spares a blend that would
            // hardly show.
            if (a >= b || g <= 1.0 / 256.0) {
                lo = hi = i;
            } else if (g >= 255.0 / 256.0) {
                lo = hi = i + 1;
            } else {
                lo = i;
                hi = i + 1;
                f = float(g);
            }
        }
    }
    if (lower) *lower = lo;
    if (upper) *upper = hi;
    if (fraction) *fraction = f;
    return 1;
}

int render_pass_gen_select(const uint32_t* stamps, uint32_t count, double x, uint32_t* lower, uint32_t* upper,
                           float* fraction)
{
    if (!(x <= 4.0)) return 0; // also refuses NaN
    return render_pass_select(stamps, count, x, lower, upper, fraction);
}

int render_pass_gen_select_mode(const uint32_t* stamps, uint32_t count, double x, int hold, uint32_t* lower,
                                uint32_t* upper, float* fraction)
{
    uint32_t lo = 0, hi = 0;
    float f = 0.0f;
    if (!render_pass_gen_select(stamps, count, x, &lo, &hi, &f)) return 0;
    // Holding shows the lower image unblended. An x that had already snapped to the upper stamp
    // keeps that one, since lo then names it.
    if (hold) {
        hi = lo;
        f = 0.0f;
    }
    if (lower) *lower = lo;
    if (upper) *upper = hi;
    if (fraction) *fraction = f;
    return 1;
}

int render_pass_generation_oldest(uint32_t mask, const uint32_t* stamps, uint32_t count)
{
    if (!stamps) return -1;
    int found;
    oldest_of(mask, stamps, std::min(count, kMaxSlots), -1, &found);
    return found;
}

int render_pass_generation_write(int current, uint32_t occupied, const uint32_t* stamps, uint32_t count)
{
    if (!stamps) return -1;
    const uint32_t n = std::min(count, kMaxSlots);
    // A free slot comes first. When all are taken, the oldest except the current one is reused:
    // stamps 50, 70, 40 with current 1 give slot 2. The result is -1 when the current slot is the
    // only one.
    for (uint32_t i = 0; i < n; i++)
        if (int(i) != current && !(occupied & (1u << i))) return int(i);
    int found;
    oldest_of(0xFFFFFFFFu, stamps, n, current, &found);
    return found;
}

int render_pass_gen_flip_matches(int other_flip, int32_t sx, int32_t sy, uint32_t spath, uint32_t sw, uint32_t sh,
                                 int32_t x, int32_t y, uint32_t path, uint32_t w, uint32_t h)
{
    if (spath != path || sw != w || sh != h) return 0;
    // Path and size must always agree; the position may differ only when the stored image belongs
    // to the other flip.
    const bool same = sx == x && sy == y;
    return same || other_flip ? 1 : 0;
}

double render_pass_ema(double old, double sample)
{
    if (!isfinite(sample) || sample < 0) return old;
    // Old 8 and sample 4 give 7. An old value of 0 or less counts as none, so the sample is taken
    // whole.
    return old > 0 ? 0.75 * old + 0.25 * sample : sample;
}

void render_pass_cost_add(RenderPassCost* c, double sample, int warmup)
{
    if (!c || !isfinite(sample) || sample < 0) return;
    // Drops at most 8 warm-up samples in a row and accepts the ninth, so constant warm-up cannot
    // block the measurement.
    if (warmup && c->warmup_skips < 8) {
        c->warmup_skips++;
        return;
    }
    c->warmup_skips = 0;
    c->plans_since_measure = 0;
    if (c->sample_count >= 3) {
        c->estimate = render_pass_ema(c->estimate, sample);
        return;
    }
    c->samples[c->sample_count++] = sample;
    if (c->sample_count < 3) return;
    c->estimate = median3(c->samples);
    if (c->reference > 0) {
        // Only a fall of a quarter or more counts as disagreement: against reference 8, a new 7 or
        // 12 agrees and 5 does not.
        const bool agrees = c->estimate > 0.75 * c->reference;
        if (c->window == 0)
            c->window = agrees ? 60 : 0;
        else
            c->window = agrees ? std::min(c->window * 2, 960u) : 0;
        c->reference = 0;
    }
}

double render_pass_cost_estimate(const RenderPassCost* c)
{
    // Reads 0 until three samples are in, also during a re-measurement. The planner takes that as
    // unmeasured and, under a limited budget, grants at most one pass.
    return c && c->sample_count >= 3 ? c->estimate : 0.0;
}

int render_pass_cost_note_plan(RenderPassCost* c)
{
    if (!c || c->sample_count < 3) return 0;
    c->plans_since_measure++;
    if (c->plans_since_measure < (c->window ? c->window : kDefaultWindow)) return 0;
    // Keeps the old estimate for comparison, then empties the sample set so that the next three
    // samples decide alone.
    c->reference = c->estimate;
    c->sample_count = 0;
    c->warmup_skips = 0;
    c->plans_since_measure = 0;
    return 1;
}

double render_pass_budget(double spare, double prior, double frame, double share)
{
    if (!(frame > 0) || !(share > 0)) return 0.0;
    // Negative spare or prior time counts as 0. Spare 6, prior 4 and share 0.8 give 8, never more
    // than the frame itself.
    return std::min(frame, (std::max(spare, 0.0) + std::max(prior, 0.0)) * std::min(1.0, share));
}

int render_pass_stereo_pair_fresh(uint64_t pair, uint64_t now, uint64_t vblank)
{
    // The first test keeps the unsigned subtraction from wrapping when the pair is stamped later
    // than now.
    return now >= pair && now - pair <= 24u * vblank ? 1 : 0;
}

double render_pass_budget_share(void) { return double(psx_switch(PSX_SW_RENDER_PASS_BUDGET)) / 100.0; }

} // extern "C"
