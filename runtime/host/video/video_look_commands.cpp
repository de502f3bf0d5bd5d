// "scanline" and "ws_nw": the scanline look and the native-wide switches,
// changed only for the members present, answered with the values in force.
#include "host/video/video_look_commands.h"

#include <math.h>

#include "diagnostics/debug_commands.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "gpu/gpu_core.h"
#include "gpu/ws_engine.h"
#include "host/video/host_look.h"
#include "host/video/video_aspect.h"

extern "C" {

void handle_scanline(int id, const char* request)
{
    const int on = json_get_int(request, "on", -1);
    const int pct = json_get_int(request, "pct", -1);
    float strength = 0.0f;
    const int current = psx_video_get_scanlines(&strength);
    if (on >= 0 || (pct >= 0 && pct <= 100))
        psx_video_set_scanlines(on >= 0 ? on : current, pct >= 0 && pct <= 100 ? (float)pct / 100.0f : strength);
    const int now = psx_video_get_scanlines(&strength);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"scanlines\":%d,\"strength_pct\":%d}", id, now ? 1 : 0,
                          (int)floor((double)strength * 100.0 + 0.5));
}

void handle_ws_nw(int id, const char* request)
{
    const int on = json_get_int(request, "on", -1);
    const int correction = json_get_int(request, "projection_correction", -1);
    if (on >= 0) psx_ws_set_native_wide(on);
    if (correction >= 0) psx_mod_set_native_wide_projection_correction(correction);
    GpuWsDebug w;
    gpu_ws_get_debug(&w);
    uint64_t vertices = 0;
    const int corr = gpu_ws_native_wide_projection_correction(&vertices);
    // the GL renderer keeps no separate recovery path for wide triangles:
    // the GPU core's keep rule serves every back end, so none are counted
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d,"
                          "\"projection_correction\":%d,\"projection_vertices\":%llu,\"nclip_rescues\":%llu,"
                          "\"oversize_triangles\":0}",
                          id, psx_ws_get_native_wide() ? 1 : 0, w.mode, w.nw_extra, corr ? 1 : 0,
                          (unsigned long long)vertices, (unsigned long long)gpu_ws_native_wide_nclip_rescues());
}

namespace {

const DebugCommandRow kRows[] = {
    {"scanline", handle_scanline},
    {"ws_nw", handle_ws_nw},
    {nullptr, nullptr},
};

} // namespace

void video_look_commands_install(void) { debug_commands_register(kRows); }

} // extern "C"
