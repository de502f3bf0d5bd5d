// The per-session mod plan. This build has no mod runtime, so the plan is
// always empty: the step puts the settings mods may own back to their
// neutral values and activates nothing.
#include <cstdint>

#include "core/func_override.h"
#include "core/psx_idle_skip.h"
#include "devices/spu/audio_trace.h"
#include "gpu/gpu_render.h"
#include "host/input/host_input_install.h"
#include "host/startup/startup_state.h"
#include "host/video/host_render_pass_wiring.h"
#include "host/video/video_state.h"

namespace {
int s_audio_sync_target;
}

bool apply_session_mod_plan(bool netplay)
{
    (void)netplay;
    // neutral state: no audio sync, no mod controller sources, transforms,
    // rumble or claimed buttons, no mod texture filter, the cycle-scale
    // gate closed
    psx_audio_sync_set_enabled(0);
    host_input_game_start_reset();
    gr_set_texture_filter(0);
    psx_mod_set_guest_cycle_scale_gate(0);
    // no render passes, stereo pairs or projection histories carried over
    host_render_pass_session_reset();
    // nothing to activate; what activated mods would choose stays neutral
    s_audio_sync_target = psx_audio_sync_target(0);
    func_override_install();
    return true;
}
