// The neutral row of the video units' calls into layers not built yet.
#include "host/video/video_neighbours.h"

namespace {

// Holds the row of calls in force, starting with a neutral one whose functions are all filled in,
// so callers can call through it without null checks.
void nothing_requested(HostEnhRequests* out)
{
    if (!out) return;
    *out = HostEnhRequests{};
    // Zero would mean an explicit choice such as scanlines off, so the cleared fields need -1.
    out->crt.screen = out->crt.scanlines = -1;
    out->image.smoothing = out->image.texture_filter = out->image.fmv_filter = -1;
}
int no() { return 0; }
int refused(int) { return 0; }
void take_config(int, int, uint32_t, int, int) {}
void take_viewport(int, int) {}

const HostVideoNeighbours kNeutral = {
    .enh_requests = nothing_requested,
    .mod_internal_resolution_request = no,
    .gl_set_internal_scale_live = refused,
    .ws_configure = take_config,
    .ws_local_view_only = no,
    .ws_set_netplay_local_viewport = take_viewport,
};

const HostVideoNeighbours* s_row = &kNeutral;

} // namespace

const HostVideoNeighbours* host_video_neighbours(void) { return s_row; }
// The row is kept by pointer and must outlive its use.
void host_video_neighbours_set(const HostVideoNeighbours* row) { s_row = row ? row : &kNeutral; }
const HostVideoNeighbours* host_video_neighbours_neutral(void) { return &kNeutral; }
