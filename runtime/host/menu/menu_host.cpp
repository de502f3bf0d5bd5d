// The in-game menu host table's callbacks.
#include "host/menu/menu_host.h"

#include <string.h>

#include "host/frame/host_mod_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/video/host_glue_row.h"
#include "host/launcher/launcher_bridge.h"
#include "host/menu/menu_exchange.h"
#include "host/menu/menu_host_state.h"
#include "host/video/video_change_bits.h"

namespace {


// Fills the function table the in-game menu calls, turning its requests into posts on the shared
// exchange and its questions into copies or neighbour lookups. Some requests are refused during
// netplay; the others are stored, and the call returns without waiting for them to be carried out.
// The video setters also answer with restart bits worked out from the boot, current and requested
// records. The exchange's mutex is not recursive, and netplay(), mh_video_get and
// menu_host_restart_bits each take it, so none of them may be called with it held.
HostMenuExchange& ex() { return host_menu_exchange(); }

bool netplay()
{
    std::lock_guard<std::mutex> lock(ex().mu);
    return ex().netplay != 0;
}

int mh_set_paused(int paused)
{
    if (!paused) {
        ex().pause_wanted.exchange(0);
        return 1;
    }
    // Netplay is tested and the wish posted under one lock, so the flag cannot change in between
    // for writers that hold it too. Resuming is accepted in either case.
    std::lock_guard<std::mutex> lock(ex().mu);
    if (ex().netplay) return 0;
    ex().pause_wanted.exchange(1);
    return 1;
}

int mh_netplay_active() { return netplay() ? 1 : 0; }

void mh_video_get(PsxHostVideoSettings* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> lock(ex().mu);
    *out = ex().video_current;
}

int mh_video_apply(const PsxHostVideoSettings* settings)
{
    if (!settings) return 0;
    {
        std::lock_guard<std::mutex> lock(ex().mu);
        ex().video_post = *settings;
        ex().video_pending = true;
    }
    return int(menu_host_restart_bits(*settings));
}

int mh_mod_set(const char* package, const char* feature, const char* option, const char* value)
{
    if (!package || !feature || !value) return 0;
    // During netplay only a named option that the neighbour reports as host-only passes; a feature
    // switch, which comes with a null option, is refused.
    if (netplay() && !(option && host_mod_neighbours()->mod_option_live_host_only(package, feature))) return 0;
    {
        std::lock_guard<std::mutex> lock(ex().mu);
        // The strings are copied, so the menu's pointers need not outlive the call; a null option
        // is stored as empty, which marks an enable post.
        ex().mod_posts.push_back(HostModPost{package, feature, option ? option : "", value});
    }
    return option ? host_mod_neighbours()->mod_option_live_capable(package, feature) : 0;
}

void mh_reload_bindings() { ex().reload_binds.exchange(1); }

// Stored: 1 quit, 2 back to the launcher, 3 relaunch.
void mh_request_exit(int kind) { ex().exit.exchange(kind >= 0 && kind <= 2 ? kind + 1 : 1); }

int mh_disc_count() { return host_drive_neighbours()->disc_tray_disc_count(); }

int mh_disc_mounted() { return host_drive_neighbours()->disc_tray_mounted_disc(); }

const char* mh_disc_path(int disc) { return host_drive_neighbours()->disc_tray_disc_path(disc); }

int mh_disc_insert(int disc)
{
    // Discs count from 1, which leaves 0 in disc_req free for no request. With 2 discs, both 0 and
    // 3 give -1.
    if (disc < 1 || disc > mh_disc_count()) return -1;
    if (netplay()) return 3;
    ex().disc_req.exchange(disc);
    return 0;
}

void mh_launcher_game_info(DeduzoLauncherCGameInfo* out)
{
    if (!out) return;
    launcher_profile_apply(out);
    // in game only the renderer, its threads and full screen can change
    out->vsync_offered = 0;
    out->internal_resolution_offered = 0;
    out->fmv_filter_offered = 0;
    out->scanlines_offered = 0;
    out->frame_interp_offered = 0;
    out->deadzone_offered = 0;
    out->render_pipeline_offered = 1;
    const MenuHostState& st = menu_host_state();
    out->player_count = 2;
    out->renderer_labels = kOvlRenderers;
    out->renderer_count = 2;
    // These three point into the state's own strings and hold only until those are changed or
    // destroyed.
    out->title = st.name.c_str();
    out->config_path = st.config.c_str();
    out->keybinds_path = st.keybinds.c_str();
    out->mod_provider = host_mod_neighbours()->mod_launcher_provider();
    if (g_ps_mouse_launcher_entry) {
        out->mouse_offered = 1;
        out->mouse_device_offered = 1;
        out->mouse_label = "PlayStation Mouse";
    }
}

void mh_launcher_settings_get(DeduzoLauncherCSettings* out)
{
    if (!out) return;
    PsxHostVideoSettings cur;
    mh_video_get(&cur);
    out->fullscreen = cur.fullscreen;
    out->renderer_index = cur.renderer;
    out->render_thread = cur.render_thread ? 1 : 0;
    out->present_thread = cur.present_thread ? 1 : 0;
    out->frame_generation = cur.frame_generation ? 1 : 0;
    const int k1 = host_pad_neighbours()->player_device_kind(0);
    const int k2 = host_pad_neighbours()->player_device_kind(1);
    // Kind 3 is reported as source 1, and for the first player the mouse source below then becomes
    // 1 as well; other kinds pass unchanged.
    out->input_source[0] = k1 == 3 ? 1 : k1;
    out->input_source[1] = k2 == 3 ? 1 : k2;
    out->pad_mode[0] = 1;
    out->pad_mode[1] = 1;
    out->mouse_source = k1 == 3 ? 1 : 0;
}

int mh_launcher_settings_apply(const DeduzoLauncherCSettings* settings)
{
    if (!settings) return 0;
    // only the five video fields of the block are carried out in game
    const HostLauncherVideoPost post{settings->fullscreen != 0, settings->frame_generation != 0,
                                     settings->renderer_index, settings->render_thread != 0,
                                     settings->present_thread != 0};
    PsxHostVideoSettings cur;
    mh_video_get(&cur);
    {
        std::lock_guard<std::mutex> lock(ex().mu);
        ex().ls_post = post;
        ex().ls_pending = true;
    }
    // The answer is worked out on the full record the post would give, while only the five fields
    // are posted.
    return int(menu_host_restart_bits(host_launcher_video(cur, post)));
}

// Filled by position, so the entries must keep the order of the struct's members.
PsxMenuHost g_menu_host = {
    PSX_MENU_HOST_VERSION,
    mh_set_paused,
    mh_netplay_active,
    mh_video_get,
    mh_video_apply,
    mh_mod_set,
    mh_reload_bindings,
    mh_request_exit,
    mh_disc_count,
    mh_disc_mounted,
    mh_disc_path,
    mh_disc_insert,
    mh_launcher_game_info,
    mh_launcher_settings_get,
    mh_launcher_settings_apply,
    nullptr,
    0,
};

} // namespace

const PsxMenuHost* menu_host_table(void) { return &g_menu_host; }

void menu_host_table_set_attach(const char* assets, int default_selection)
{
    // Only the pointer is kept; the string must live as long as the table may be read.
    g_menu_host.assets_dir = assets;
    g_menu_host.default_selection = default_selection;
}

uint32_t menu_host_restart_bits(const PsxHostVideoSettings& req)
{
    std::lock_guard<std::mutex> lock(ex().mu);
    // the renderer's live rescale decides whether a resolution change waits
    // for a relaunch
    const int live = menu_host_state().live_capable.load();
    const PsxHostVideoSettings current = ex().video_current;
    auto base_now = [&] {
        // Starts from the boot record and hands its two scale fields to video_applied, so the base
        // can follow a scale applied since the start.
        PsxHostVideoSettings base = ex().video_boot;
        host_glue_row()->video_applied(&base.internal_resolution, &base.supersample_milli);
        return base;
    };
    PsxHostVideoSettings base = base_now();
    // a change needs a restart only when it differs both from what runs now
    // and from what the renderer was started with
    uint32_t bits = psx_host_video_restart_bits_backend(&base, &req, live) & psx_host_video_restart_bits(&current, &req);
    if (req.internal_resolution != current.internal_resolution || req.supersample_milli != current.supersample_milli) {
        base = base_now();
        // Scale is judged against the base alone, so this bit can come back after the AND above
        // dropped it; the mask keeps other dropped bits out.
        bits |= psx_host_video_restart_bits_backend(&base, &req, live) & PSX_VIDEO_RESTART_SCALE;
    }
    // In netplay a result up to PSX_VIDEO_LIVE_FULLSCREEN is let through; a larger one marks the
    // request as refused.
    if (ex().netplay && psx_host_video_live_changes(&current, &req) > PSX_VIDEO_LIVE_FULLSCREEN)
        bits |= PSX_VIDEO_REFUSED_NETPLAY;
    return bits;
}

void menu_host_reset(void)
{
    HostMenuExchange& e = ex();
    {
        // Posts still waiting are dropped here, not applied.
        std::lock_guard<std::mutex> lock(e.mu);
        e.video_current = e.video_boot = e.video_post = PsxHostVideoSettings{};
        e.netplay = 0;
        e.video_pending = e.ls_pending = false;
        e.ls_post = HostLauncherVideoPost{};
        e.mod_posts.clear();
    }
    e.on = 0;
    e.provider = HostMenuProviderOps{};
    e.exit.store(0);
    e.reload_binds.store(0);
    e.pause_wanted.store(0);
    e.disc_req.store(0);
    e.pause_held = e.pause_tried = 0;
    e.argv0.clear();
    menu_host_state_reset();
    menu_host_table_set_attach(nullptr, 0);
}
