// The mods' setters of host behaviour.
#include "host/video/mod_host_setters.h"

#include <stdio.h>

#include "devices/cdrom/cdrom.h"
#include "gpu/gpu_render.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/frame/host_savestate_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/drive/load_accel_steps.h"
#include "psx_mod_host.h"

// Checks what mods ask for, then records it in globals, passes it on to the unit concerned, or
// both. A refused request returns 0 before any state has changed, and an accepted one returns 1.
// The reset puts the four globals here back to "nothing chosen" but calls no other unit, so a
// texture filter or disc speed already applied is not undone by it.
int32_t g_mod_texfilter = -1;
std::string g_bezel_path;
int32_t g_mod_disc_divisor;
int32_t g_mod_disc_instant_budget = -1;

void mod_host_setters_reset(void)
{
    g_mod_texfilter = -1;
    g_bezel_path.clear();
    g_mod_disc_divisor = 0;
    g_mod_disc_instant_budget = -1;
}

extern "C" {

int psx_mod_set_texture_filter(int mode)
{
    if (mode < 0 || mode > 2) return 0;
    g_mod_texfilter = mode;
    gr_set_texture_filter(mode);
    return 1;
}

int psx_mod_set_rewind_blocked(int on)
{
    // Any non-zero value counts as on and is passed as 1; this setter and the savestate one refuse
    // nothing.
    host_rewind_neighbours()->rewind_set_title_blocked(on ? 1 : 0);
    return 1;
}

int psx_mod_set_savestate_blocked(int on)
{
    host_savestate_neighbours()->savestate_set_title_blocked(on ? 1 : 0);
    return 1;
}

int psx_mod_set_widescreen_hud_size(int mode)
{
    if (mode != 0 && mode != 1) return 0;
    host_widescreen_neighbours()->ws_set_auto_ui_proportional(mode);
    return 1;
}

int psx_mod_set_native_vblank_rate(uint32_t rate)
{
    // Accepts 0 for uncapped or 60 to 1000; 59 and 1001 are refused.
    if (rate != 0 && (rate < 60 || rate > 1000)) {
        fprintf(stderr, "kelvanite: mod rejected invalid native VBlank rate %u FPS\n", rate);
        return 0;
    }
    g_mod_native_vblank_rate = 1;
    if (rate == 0) {
        // A period of 0 stands for uncapped, and handling it here keeps the division below away
        // from a zero rate.
        g_guest_frame_period_ms = g_frame_period_ms = 0.0;
        g_video_vsync = 0;
        host_mod_neighbours()->mod_note_vsync_forced_off();
        printf("kelvanite: mod selected uncapped native guest VBlank pacing\n");
        return 1;
    }
    // Both periods get the same length in milliseconds: a rate of 120 gives 1000 / 120, about
    // 8.3333.
    g_guest_frame_period_ms = g_frame_period_ms = 1000.0 / double(rate);
    // At exactly 60 the vsync setting is left as it was; every other rate switches it off and
    // reports that.
    if (rate != 60) {
        g_video_vsync = 0;
        host_mod_neighbours()->mod_note_vsync_forced_off();
    }
    printf("kelvanite: mod selected native guest VBlank pacing at %u FPS (%.4f ms/frame)\n", rate, g_frame_period_ms);
    return 1;
}

int psx_mod_set_auto_skip_fmv(int on)
{
    if (on != 0 && on != 1) {
        fprintf(stderr, "kelvanite: mod rejected invalid auto-skip-FMV value %d\n", on);
        return 0;
    }
    g_auto_skip_fmv = on;
    printf("kelvanite: mod %s automatic FMV skipping\n", on ? "enabled" : "disabled");
    return 1;
}

int psx_mod_set_bezel_artwork(const char* path)
{
    if (!path || !*path) {
        fprintf(stderr, "kelvanite: mod rejected empty bezel artwork path\n");
        return 0;
    }
    // The string takes its own copy, so the mod may release the path after the call.
    g_bezel_path = path;
    g_video_renderer = 1; // the bezel is drawn by the OpenGL presenter
    printf("kelvanite: mod selected bezel artwork %s\n", path);
    return 1;
}

int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames)
{
    if (multiplier > 1024 || release_frames > 60) {
        fprintf(stderr, "kelvanite: mod rejected load acceleration (multiplier %u, release frames %u)\n", multiplier,
                release_frames);
        return 0;
    }
    g_turbo_load_wall_multiplier = double(multiplier);
    g_turbo_load_release_frames = int32_t(release_frames);
    return 1;
}

int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget)
{
    // Two separate forms: a divisor of 1 to 1024, where the budget is ignored, or divisor 0 with a
    // budget of 1 to 256. So (2, 0) is a speed, (0, 8) is instant, and (0, 0) is refused.
    const bool speed = divisor >= 1 && divisor <= 1024;
    const bool instant = divisor == 0 && instant_budget >= 1 && instant_budget <= 256;
    if (!speed && !instant) {
        fprintf(stderr, "kelvanite: mod rejected disc speed (divisor %u, instant budget %u)\n", divisor,
                instant_budget);
        return 0;
    }
    if (speed) {
        // At most one of the two globals holds a choice, so taking one form clears the other.
        g_mod_disc_divisor = int32_t(divisor);
        g_mod_disc_instant_budget = -1;
        cdrom_set_game_speed(int32_t(divisor));
    } else {
        g_mod_disc_divisor = 0;
        g_mod_disc_instant_budget = int32_t(instant_budget);
        cdrom_set_game_speed(0);
        cdrom_set_instant_rate(int32_t(instant_budget));
    }
    return 1;
}

} // extern "C"
