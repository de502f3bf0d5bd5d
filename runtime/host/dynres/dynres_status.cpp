// The dynamic-resolution status members for the inspection server.
#include <algorithm>
#include <string>

#include "host/dynres/dynres_glue.h"
#include "host/dynres/dynres_glue_internal.h"
#include "host/frame/frame_pacing.h"
#include "host/probes/host_json.h"
#include "host/present/host_gl_stats_neighbours.h"

namespace {

// Seconds on the pacer's counter, or 0 while its frequency is still zero, which avoids a division
// by zero. The status subtracts this from the controllers' deadlines, so those have to be kept on
// the same clock.
double now_s()
{
    const uint64_t f = frame_pacer_frequency();
    return f ? double(frame_pacer_counter()) / double(f) : 0.0;
}

// Builds a JSON object from level to the seconds its up step stays blocked, such as
// {"3":12.5,"5":40.0}; levels without a block are left out. The callback lets both controllers
// share it although their state types differ.
template <typename Blocked> std::string up_blocked_object(int floor, int ceiling, double now, Blocked blocked)
{
    std::string out = "{";
    // No entry is started once the text has reached 220 characters. High levels may then be
    // missing, but the object is still closed properly.
    for (int level = floor; level <= ceiling && out.size() < 220; ++level) {
        const double s = blocked(level, now);
        if (s <= 0.0) continue;
        char item[32];
        // More than one character means an entry already follows the opening brace, so a comma is
        // due.
        snprintf(item, sizeof item, "%s\"%d\":%.1f", out.size() > 1 ? "," : "", level, s);
        out += item;
    }
    return out + "}";
}

} // namespace

// Picks the member set by `rt_mode`, and clients can tell the two apart because only the
// render-thread set carries "mode". Returns 0 without a usable buffer, otherwise the count that
// the append kept in `used`.
extern "C" int psx_dynres_status_json(char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    const DynresGlue& g = g_dynres;
    const double now = now_s();
    HostGlDynresStats st{};
    host_gl_stats_neighbours()->gl_dynres_stats(&st);
    const std::string hold = host_json_escape(g.hold_reason);
    size_t used = 0;
    const size_t cap = size_t(size);
    // A switched-off set-up reports floor 0, while ceiling and level still show their stored
    // values.
    const int floor = g.enabled ? g.floor : 0;
    if (g.rt_mode) {
        const DynrtState& s = g.rt;
        HostGlRenderCosts c{};
        host_gl_stats_neighbours()->gl_render_thread_costs(&c);
        // The costs are totals over the measured frames. Dividing by 1 before the first one yields
        // 0.00 rather than NaN; later, 30,000,000 ns over 10 frames prints as 3.00 ms.
        const double n = c.frames_measured ? double(c.frames_measured) : 1.0;
        const std::string reason = host_json_escape(s.reason);
        // Uses the controller's own limits. The result goes in unescaped because it is already
        // JSON, unlike the two reason strings.
        const std::string blocked = up_blocked_object(s.floor, s.ceiling, now, [&](int l, double t) {
            return dynrt_up_blocked_s(&s, l, t);
        });
        // Arguments are matched to the format by position and type alone, so a new member needs
        // its format and its argument at the same place in both lists, and 64-bit counters need
        // the cast for %llu. Remaining times are clamped at 0 once their deadline has passed.
        host_json_append(
            buffer, cap, &used,
            "\"mode\":\"render_thread\",\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,"
            "\"internal_lines\":%d,\"forced\":%d,\"load\":%.3f,\"budget\":%.3f,\"bp_share\":%.3f,\"guest_hz\":%.2f,"
            "\"cpu_ms\":%.2f,\"gpu_ms\":%.2f,\"guest_bound\":%d,\"over\":%d,\"scaled_share\":%.3f,\"hold\":\"%s\","
            "\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,\"ups\":%llu,\"undos\":%llu,\"relapses\":%llu,"
            "\"windows\":%llu,\"held_windows\":%llu,\"guest_bound_windows\":%llu,\"thin_windows\":%llu,"
            "\"steps\":%llu,\"last_from\":%d,\"last_to\":%d,\"last_ms\":%.2f,\"frames_measured\":%llu,"
            "\"gpu_frames\":%llu,\"frames_dropped\":%llu,\"down_blocked_s\":%.1f,\"up_blocked\":%s,"
            "\"fast_downs\":%llu,\"descent_armed\":%d",
            g.enabled ? 1 : 0, g.requested, g.ceiling, floor, s.level, s.level * g.reference, s.forced, s.last_load,
            1.0 - s.p.budget_margin, s.last_bp_share, s.last_fps, double(c.cpu_ns) * 1e-6 / n,
            double(c.gpu_ns) * 1e-6 / n, s.last_guest_bound, s.last_over, s.w, hold.c_str(),
            std::max(0.0, s.hold_until - now), reason.c_str(), (unsigned long long)s.downs,
            (unsigned long long)s.ups, (unsigned long long)s.undos, (unsigned long long)s.relapses,
            (unsigned long long)s.windows, (unsigned long long)s.held_windows,
            (unsigned long long)s.guest_bound_windows, (unsigned long long)s.thin_windows,
            (unsigned long long)st.steps, st.last_from, st.last_to, st.last_ms,
            (unsigned long long)c.frames_measured, (unsigned long long)c.gpu_frames,
            (unsigned long long)c.frames_dropped, std::max(0.0, s.down_blocked_until - now), blocked.c_str(),
            (unsigned long long)s.fast_descents, s.descent_armed);
        return int(used);
    }
    // The other controller has no render costs or queue share to report; it adds the parts of the
    // last step's time and the reallocation counts instead.
    const DynresState& s = g.ft;
    const std::string reason = host_json_escape(s.reason);
    const std::string blocked =
        up_blocked_object(s.floor, s.ceiling, now, [&](int l, double t) { return dynres_up_blocked_s(&s, l, t); });
    host_json_append(
        buffer, cap, &used,
        "\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,\"internal_lines\":%d,"
        "\"forced\":%d,\"load\":%.3f,\"late\":%d,\"vblank_hz\":%.2f,\"scaled_share\":%.3f,\"hold\":\"%s\","
        "\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,\"ups\":%llu,\"undos\":%llu,\"relapses\":%llu,"
        "\"windows\":%llu,\"held_windows\":%llu,\"steps\":%llu,\"deferred\":%llu,\"last_from\":%d,\"last_to\":%d,"
        "\"last_ms\":%.2f,\"last_interval_ms\":%.2f,\"last_prep_ms\":%.2f,\"last_seed_ms\":%.2f,"
        "\"last_rects_ms\":%.2f,\"last_wide_ms\":%.2f,\"hr_reallocs\":%llu,\"wide_reallocs\":%llu,"
        "\"step_cost_ms\":%.2f,\"down_blocked_s\":%.1f,\"up_blocked\":%s",
        g.enabled ? 1 : 0, g.requested, g.ceiling, floor, s.level, s.level * g.reference, s.forced, s.last_load,
        s.last_late, s.last_fps, s.w, hold.c_str(), std::max(0.0, s.hold_until - now), reason.c_str(),
        (unsigned long long)s.downs, (unsigned long long)s.ups, (unsigned long long)s.undos,
        (unsigned long long)s.relapses, (unsigned long long)s.windows, (unsigned long long)s.held_windows,
        (unsigned long long)st.steps, (unsigned long long)st.deferred, st.last_from, st.last_to, st.last_ms,
        g.last_interval_ms, st.last_prep_ms, st.last_seed_ms, st.last_rects_ms, st.last_wide_ms,
        (unsigned long long)st.hr_reallocs, (unsigned long long)st.wide_reallocs, s.step_cost_s * 1000.0,
        std::max(0.0, s.down_blocked_until - now), blocked.c_str());
    return int(used);
}
