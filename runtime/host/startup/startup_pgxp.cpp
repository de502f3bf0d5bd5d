// Arms the precision layer once per run, after the renderer is set up: the
// title's video settings and the netplay flag go in, the decision and the
// environment values that overrode the settings come out in one log line.
#include <stdio.h>

#include "devices/pgxp/pgxp.h"
#include "host/startup/startup_state.h"

void startup_arm_pgxp(StartupSession& s)
{
    PGXPSessionSettings in = {0, 0, 0, 0.5f, 1, 0, 0, 0, 0, s.netplay.enabled != 0};
    if (s.has_title) {
        const KelvaniteV4::RuntimeConfig& rc = s.title.runtime;
        in.geometry_correction = rc.geometry_correction;
        in.perspective_texturing = rc.perspective_texturing;
        in.cpu_mode = rc.pgxp_cpu_mode;
        in.tolerance = (float)rc.pgxp_tolerance;
        in.position_fallback = rc.pgxp_position_fallback;
        in.tolerance_set = rc.has_pgxp_tolerance;
        in.position_fallback_set = rc.has_pgxp_position_fallback;
        in.preserve_projection = rc.pgxp_preserve_projection;
        in.mod_only = rc.pgxp_mod_only;
    }
    PGXPSessionArm arm{};
    PGXPSessionReport report{};
    psx_pgxp_session_arm(&arm, &in, &report);
    if (arm.geometry || arm.texture || arm.cpu_mode)
        printf("kelvanite: PGXP geometry=%d texture=%d cpu=%d culling=%d (environment %d/%d/%d/%d, mod %d)\n",
               arm.geometry, arm.texture, arm.cpu_mode, arm.culling, report.env_geometry, report.env_perspective,
               report.env_cpu_mode, report.env_culling, report.mod_request);
}
