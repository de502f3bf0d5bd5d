// The built-in row of the host glue: the video units' answers.
#include "host/video/host_glue_row.h"

#include "host/video/host_window.h"
#include "host/video/video_live.h"
#include "host/video/video_resolution.h"
#include "host/video/video_state.h"
#include "host/video/video_window.h"

namespace {

// Serves a table of function pointers that answers from the live video units until another table
// is put in its place.
int display_height() { return psx_sdl_display_pixel_height(host_window()); }
int ref_lines() { return g_video.ref_lines > 0 ? g_video.ref_lines : 240; }
int match_cap() { return g_video.match_max_lines; }

const HostGlueRow kBuiltIn = {
    psx_video_applied_get,          display_height, effective_internal_resolution, ref_lines, match_cap,
    psx_video_dynres_wanted, psx_video_dynres_min_lines,
};

const HostGlueRow* s_row = &kBuiltIn;

} // namespace

const HostGlueRow* host_glue_row(void) { return s_row; }
// Only the pointer is kept, so a replacement row must outlive its use; null brings the built-in
// row back.
void host_glue_row_set(const HostGlueRow* row) { s_row = row ? row : &kBuiltIn; }
const HostGlueRow* host_glue_row_neutral(void) { return &kBuiltIn; }
