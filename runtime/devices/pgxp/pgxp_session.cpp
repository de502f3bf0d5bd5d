// Arming of the precision layer once per run: geometry correction,
// perspective-correct texturing, CPU mode and precise culling from the video
// settings, four switches and a pending mod request; and the row through
// which the layer reaches the GPU above it.
#include "config/psx_switches.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"

namespace {

// Settles each precision feature as the session is armed, then hands the results to the layer's
// setters and to the GPU row. The row pointer is never null: without an owner, a neutral row
// derives the layer's enable from the geometry correction flag and ignores texturing. Arming reads
// all its inputs before the first setter runs, and can return both the resolved values and the
// inputs behind them.
void derive_from_cache() { pgxp_set_enabled(gte_geometry_correction_enabled()); }
void no_texturing(int) {}
const PgxpGpuRow kNoGpu = {derive_from_cache, no_texturing};
const PgxpGpuRow* s_gpu = &kNoGpu;

int32_t env(PsxSwitchId id) { return (int32_t)psx_switch(id); }

}  // namespace

extern "C" {

void pgxp_gpu_row_set(const PgxpGpuRow* row) { s_gpu = row ? row : &kNoGpu; }
void pgxp_gpu_rederive_enable(void) { s_gpu->rederive_enable(); }

PGXPSessionArm* psx_pgxp_session_arm(PGXPSessionArm* out, const PGXPSessionSettings* settings,
                                     PGXPSessionReport* report) {
    const PGXPSessionSettings none = {0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 0};
    const PGXPSessionSettings& s = settings ? *settings : none;
    // A negative switch value means no override; zero or above wins over settings and mod request
    // alike.
    const int32_t eg = env(PSX_SW_GEOMETRY_CORRECTION), ep = env(PSX_SW_PERSPECTIVE_TEXTURING);
    const int32_t ec = env(PSX_SW_PGXP_CPU_MODE), ek = env(PSX_SW_PGXP_CULLING);
    int rc = 0, rk = 0;
    const int r = pgxp_mod_request_take(&rc, &rk);
    const bool mod_only = s.mod_only != 0;

    // With mod_only set, the user's setting is ignored: setting 1, switch -1 and no request give
    // 0, while a request gives 1.
    const int32_t geo = eg >= 0 ? eg : (!mod_only && s.geometry_correction) ? 1 : r ? 1 : 0;
    const int32_t tex = ep >= 0 ? ep : ((!mod_only && s.perspective_texturing) || r) ? 1 : 0;
    // A request alone turns texturing on, but CPU mode also needs the request's own flag rc.
    const int32_t cpu = ec >= 0 ? ec : ((!mod_only && s.cpu_mode) || (r && rc)) ? 1 : 0;
    int32_t cull = 0;
    // Netplay or disabled geometry correction forces culling to 0, even when its switch says 1.
    if (!s.netplay && geo) cull = ek >= 0 ? ek : (r && rk) ? 1 : 0;

    pgxp_set_tolerance(s.tolerance_set ? s.tolerance : 0.5f);
    pgxp_set_position_fallback(s.position_fallback_set ? s.position_fallback : 1);
    pgxp_set_preserve_projection(s.preserve_projection);
    pgxp_set_culling(cull);
    gte_geometry_correction_set(geo);
    s_gpu->texture_correction_set(tex);
    pgxp_set_cpu_mode(cpu);

    if (out) *out = {geo, tex, cpu, cull};
    if (report)
        *report = {s.geometry_correction != 0, s.perspective_texturing != 0, s.cpu_mode != 0, eg, ep, ec, ek, r, rc,
                   rk, mod_only, s.netplay != 0};
    return out;
}

void psx_pgxp_session_reset(void) { pgxp_mod_request(0, 0, 0); }

}  // extern "C"
