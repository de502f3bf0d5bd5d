// The stereo shed policy: a plain record and the decisions over it.
#include "gpu/stereo_shed.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "config/psx_switches.h"

namespace {

// A decimal switch clamped to lo..hi; a text that is no number gives lo.
double decimal(PsxSwitchId id, double lo, double hi)
{
    const char* v = psx_switch_text(id);
    char* end = nullptr;
    const double d = strtod(v, &end);
    if (end == v || isnan(d)) return lo;
    return std::clamp(d, lo, hi);
}

uint64_t elapsed(const StereoShedPolicy* p, uint64_t now)
{
    return now >= p->streak_start_ms ? now - p->streak_start_ms : 0;
}

} // namespace

extern "C" {

void stereo_shed_policy_init(StereoShedPolicy* p)
{
    if (!p) return;
    *p = StereoShedPolicy{};
    p->enabled = 1;
    p->probe_ms = 250;
    p->max_streak = 8;
    p->hysteresis = 0.9;
}

void stereo_shed_policy_configure_from_env(StereoShedPolicy* p)
{
    if (!p) return;
    if (psx_switch_present(PSX_SW_STEREO_SHED)) p->enabled = int32_t(psx_switch(PSX_SW_STEREO_SHED));
    if (psx_switch_present(PSX_SW_STEREO_SHED_PROBE_MS)) p->probe_ms = decimal(PSX_SW_STEREO_SHED_PROBE_MS, 10, 5000);
    if (psx_switch_present(PSX_SW_STEREO_SHED_MAX_STREAK))
        p->max_streak = uint32_t(psx_switch(PSX_SW_STEREO_SHED_MAX_STREAK));
    if (psx_switch_present(PSX_SW_STEREO_SHED_HYSTERESIS))
        p->hysteresis = decimal(PSX_SW_STEREO_SHED_HYSTERESIS, 0.5, 1.0);
}

void stereo_shed_policy_set_budget(StereoShedPolicy* p, double ms)
{
    if (p) p->budget_ms = ms > 0 ? ms : 0;
}

void stereo_shed_policy_reset(StereoShedPolicy* p)
{
    if (!p) return;
    p->avg_ms = 0;
    p->shedding = 0;
    p->probe = 0;
    p->streak = 0;
    p->streak_start_ms = 0;
    p->samples = 0;
}

int stereo_shed_policy_should_shed(StereoShedPolicy* p, uint64_t now)
{
    if (!p || !p->enabled) return 0;
    uint64_t spent = 0;
    if (p->avg_ms > p->budget_ms) {
        if (!p->shedding) {
            p->shedding = 1;
            p->streak_start_ms = now;
            p->streak = 0;
        } else {
            spent = elapsed(p, now);
        }
    } else {
        if (p->avg_ms < p->budget_ms * p->hysteresis) {
            p->shedding = 0;
            p->streak = 0;
            return 0;
        }
        if (!p->shedding) return 0;
        spent = elapsed(p, now);
    }
    if (p->streak < p->max_streak && double(spent) < floor(p->probe_ms)) {
        p->total_sheds++;
        p->streak++;
        return 1;
    }
    p->probe = 1;
    p->streak = 0;
    p->streak_start_ms = now;
    return 0;
}

void stereo_shed_policy_note_pair(StereoShedPolicy* p, double ms, uint64_t now, int published)
{
    if (!p) return;
    if (!(ms >= 0)) ms = 0;
    if (p->probe) {
        p->probe = 0;
        p->avg_ms = ms;
        if (ms <= p->budget_ms) {
            p->shedding = 0;
            p->streak = 0;
        }
    } else {
        p->avg_ms = p->samples ? 0.1 * ms + 0.9 * p->avg_ms : ms;
    }
    p->samples++;
    if (published) {
        p->last_pair_ms = now;
        p->has_pair = 1;
    }
}

uint32_t stereo_shed_policy_streak_sheds(const StereoShedPolicy* p) { return p ? p->streak : 0; }

uint32_t stereo_shed_policy_streak_ms(const StereoShedPolicy* p, uint64_t now)
{
    if (!p || !p->shedding || now < p->streak_start_ms) return 0;
    return uint32_t(std::min<uint64_t>(now - p->streak_start_ms, 0xFFFFFFFFu));
}

double stereo_shed_policy_avg_ms(const StereoShedPolicy* p) { return p ? p->avg_ms : 0.0; }

uint64_t stereo_shed_policy_pair_age_ms(const StereoShedPolicy* p, uint64_t now)
{
    return p && p->has_pair && now >= p->last_pair_ms ? now - p->last_pair_ms : 0;
}

} // extern "C"
