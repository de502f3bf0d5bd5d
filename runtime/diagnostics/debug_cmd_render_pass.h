// Handlers of the render-pass, stereo and VR inspection commands, for the
// command table.
#pragma once

extern "C" {

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
DEBUG_HANDLER(render_pass_stats)
DEBUG_HANDLER(render_pass_refuse)
DEBUG_HANDLER(render_pass_dump)
DEBUG_HANDLER(stereo_stats)
DEBUG_HANDLER(stereo_dump)
DEBUG_HANDLER(openxr_stats)
DEBUG_HANDLER(openxr_views)
DEBUG_HANDLER(openxr_control)
DEBUG_HANDLER(openxr_input)
DEBUG_HANDLER(openxr_hands)
#undef DEBUG_HANDLER

}  // extern "C"
