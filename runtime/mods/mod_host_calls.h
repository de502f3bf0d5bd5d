// What plug-ins reach of the host above the mods area: the HUD draw
// callback and the host-behaviour setters. The host installs a complete
// row at start-up (copy the one in force, fill, set); until then every
// setter refuses (0) and the HUD callback is not kept.
#pragma once
#include <cstdint>

namespace KelvaniteV4 {

struct ModHostCalls {
    int (*set_hud_draw_cb)(void (*fn)(int width, int height, void* context), void* context);
    int (*set_texture_filter)(int mode);
    int (*set_rewind_blocked)(int on);
    int (*set_savestate_blocked)(int on);
    int (*set_widescreen_hud_size)(int mode);
    int (*set_native_vblank_rate)(uint32_t rate);
    int (*set_auto_skip_fmv)(int on);
    int (*set_bezel_artwork)(const char* path);
    int (*set_load_acceleration)(uint32_t multiplier, uint32_t release_frames);
    int (*set_disc_speed)(uint32_t divisor, uint32_t instant_budget);
};

// Never null.
const ModHostCalls& mod_host_calls();
// Installs a complete row; null puts the neutral row back.
void mod_set_host_calls(const ModHostCalls* row);
const ModHostCalls& mod_host_calls_neutral();

} // namespace KelvaniteV4
