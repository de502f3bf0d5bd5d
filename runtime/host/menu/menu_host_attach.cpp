// Attaching the in-game menu provider, forwarding input and drawing to it,
// the disc-change hook and the menu's status members.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>

#include "config/psx_switches.h"
#include "config/host_paths.h"
#include "config/user_settings.h"
#include "host/startup/bios_resolution.h"
#include "host/video/host_window_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/probes/host_json.h"
#include "host/frame/host_pause.h"
#include "host/menu/host_services.h"
#include "host/video/host_window.h"
#include "host/menu/menu_exchange.h"
#include "host/menu/menu_host.h"
#include "host/menu/menu_host_state.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/session_flags.h"
#include "core/psx_state_hooks.h"

namespace {


HostMenuExchange& ex() { return host_menu_exchange(); }
MenuHostState& st() { return menu_host_state(); }

// PSX_OVERLAY: "0..." keeps the in-game menu away; read at each attach.
bool overlay_switched_off()
{
    // Only a switch value of 0 turns the menu off.
    return psx_switch(PSX_SW_OVERLAY) == 0;
}

// The record the disc tray hands back as context on each disc change. It has static storage, so
// its address stays valid for the whole run.
struct DiscSession {
    int disc = 0;
    // The same path is kept as UTF-8 text and as a filesystem path. Both are assigned together, so
    // neither may be updated alone.
    std::string path_text;
    std::filesystem::path path;
    std::filesystem::path settings;
};
DiscSession s_disc_session;

} // namespace

// Built on the first call, so it doesn't depend on the initialisation order of other globals.
MenuHostState& menu_host_state()
{
    static MenuHostState s_state;
    return s_state;
}

// Clears only the host's own state. The exchange's on flag, the input sink and the draw callback
// are not touched here.
void menu_host_state_reset()
{
    MenuHostState& s = st();
    s.ovl = nullptr;
    s.default_selection = 0;
    s.name.clear();
    s.keybinds.clear();
    s.config.clear();
    s.assets.clear();
    s.live_capable.store(0);
}

// Picks a provider, fills the host state and the exchange, lets the provider attach, and only then
// routes input and drawing to it.
void deduzo_overlay_setup(const char* argv0)
{
    HostMenuExchange& e = ex();
    MenuHostState& s = st();
    const PsxMenuProvider* provider = psx_menu_provider();
    int default_selection = 0;
    // A registered provider wins over the built-in one. The value 1 tells the built-in provider
    // that it was picked by default, and its attach then refuses unless there are at least two
    // discs.
    if (!provider) {
        provider = host_menu_neighbours()->menu_builtin_provider();
        default_selection = 1;
    }
    if (!provider) return;
    // Tested before anything is stored, so a refused call changes nothing. The on flag makes a
    // second call after a successful attach return here.
    if (e.on.load() || !host_gl_present_neighbours()->gl_active() || g_headless || overlay_switched_off()) return;

    s.name = bios_picker_game_name();
    e.argv0 = argv0 ? argv0 : "";
    const std::filesystem::path folder = exe_dir_from_argv(argv0);
    s.keybinds = KelvaniteV4::path_utf8(folder / "keybinds.ini");
    s.config = KelvaniteV4::path_utf8(folder / "config.ini");
    s.assets = KelvaniteV4::path_utf8(folder / "assets");
    s.default_selection = default_selection;
    // The text must be in s.assets before this call, because the pointer belongs to that string
    // and a later assignment could invalidate it.
    menu_host_table_set_attach(s.assets.c_str(), default_selection);

    // the first snapshot of the session also becomes its boot record
    PsxHostVideoSettings current, boot;
    host_window_neighbours()->video_current(&current);
    host_window_neighbours()->video_boot(&boot);
    s.live_capable.store(host_gl_present_neighbours()->gl_active() && host_gl_stats_neighbours()->gl_scale_live_capable() ? 1 : 0);
    {
        // Both records were fetched before locking, so the mutex is held only for the copies and
        // never across a renderer call.
        std::lock_guard<std::mutex> lock(e.mu);
        e.video_current = current;
        e.video_boot = boot;
        e.netplay = psx_netplay_active() != 0;
    }

    // The snapshot, texts and table are filled by now because the provider may call back through
    // the table while attaching. A refusal returns with the on flag unset, so a later call can try
    // again and the fallback menu stays as it was.
    if (!provider->attach || !provider->attach(provider->user, host_window(), host_gl_stats_neighbours()->gl_context(), menu_host_table()))
        return;
    s.ovl = provider;
    e.provider = HostMenuProviderOps{provider->user, provider->is_open, provider->set_open};
    psx_host_set_input_sink(ovl_sink, nullptr);
    psx_host_overlay_set_draw_cb(ovl_draw, nullptr);
    // Set after the provider, its operations and both callbacks are in place, so code that sees
    // the flag finds a complete attach.
    e.on = 1;
    host_menu_neighbours()->runtime_menu_set_fallback_enabled(0);
    printf("kelvanite: in-game menu ready (%s)\n", provider->name ? provider->name : "provider");
}

// Returns the provider's answer, or 0 when nothing is attached or the provider takes no events.
int ovl_sink(const union PsxEvent* event, void*)
{
    const PsxMenuProvider* p = st().ovl;
    if (!p || !p->event) return 0;
    return p->event(p->user, event);
}

void ovl_draw(int width, int height, void*)
{
    const PsxMenuProvider* p = st().ovl;
    if (p && p->draw) p->draw(p->user, width, height);
}

// Null or sizeless buffers give 0. Otherwise the members are appended without braces and the used
// length is returned.
int psx_debug_menu_host_json(char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    HostMenuExchange& e = ex();
    const PsxMenuProvider* attached = st().ovl;
    // With nothing attached, the registered provider is still named; the attached member tells the
    // two cases apart.
    const PsxMenuProvider* named = attached ? attached : psx_menu_provider();
    const std::string provider = host_json_escape(named && named->name ? named->name : "");
    PsxHostVideoSettings v;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        v = e.video_current;
    }
    bool netplay;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        netplay = e.netplay != 0;
    }
    // Called with the exchange mutex released. The built-in provider takes its own lock in
    // is_open, and that lock must come before the host's locks.
    const int open = attached && attached->is_open ? attached->is_open(attached->user) : 0;
    size_t used = 0;
    host_json_append(buffer, size_t(size), &used,
                     "\"provider\":\"%s\",\"attached\":%d,\"default_selection\":%d,\"open\":%d,\"paused\":%d,"
                     "\"pause_depth\":%d,\"ui_capture\":%d,\"netplay\":%d,\"internal_resolution\":%d,"
                     "\"fullscreen\":%d,\"render_thread\":%d,\"frame_generation\":%d,\"disc_count\":%d,"
                     "\"disc_mounted\":%d",
                     provider.c_str(), e.on.load() ? 1 : 0, st().default_selection, open ? 1 : 0,
                     e.pause_held ? 1 : 0, psx_host_pause_depth(), psx_host_ui_capture_active(), netplay ? 1 : 0,
                     v.internal_resolution, v.fullscreen, v.render_thread, v.frame_generation,
                     host_drive_neighbours()->disc_tray_disc_count(), host_drive_neighbours()->disc_tray_mounted_disc());
    return int(used);
}

void menu_host_register_disc_hook(int disc, const char* path, const char* settings_path)
{
    // Overwrites the single session record, so a second registration replaces the first one's
    // disc, path and settings file.
    s_disc_session.disc = disc;
    s_disc_session.path_text = path ? path : "";
    s_disc_session.path = KelvaniteV4::path_from_utf8(s_disc_session.path_text);
    s_disc_session.settings = KelvaniteV4::path_from_utf8(settings_path ? settings_path : "");
    host_drive_neighbours()->disc_tray_set_host_hook(menu_host_disc_changed, &s_disc_session);
}

// Updates the record, then the settings file if there is one, then shows the notice. The notice
// appears even when nothing could be saved.
void menu_host_disc_changed(void* context, int disc, const char* path)
{
    DiscSession* s = static_cast<DiscSession*>(context);
    if (!s) return;
    s->disc = disc;
    s->path_text = path ? path : "";
    s->path = KelvaniteV4::path_from_utf8(s->path_text);
    // An empty settings path means the session has no file to remember the disc in.
    if (!s->settings.empty()) {
        KelvaniteV4::UserSettings settings = KelvaniteV4::load_user_settings(s->settings);
        // a file that could not be parsed is left for the player to mend
        if (!settings.parse_failed) {
            settings.has_disc_selected = true;
            settings.disc_selected = disc;
            settings.has_disc_path = true;
            settings.disc_path = s->path;
            // A failed save must not escape into the disc tray that called the hook; the new disc
            // stays in the session record.
            try {
                KelvaniteV4::save_user_settings(s->settings, settings);
            } catch (...) {
            }
        }
    }
    char text[64];
    // The longest int takes 11 characters, so the text needs at most 5 + 11 + 9 characters and the
    // terminator, 26 bytes of the 64.
    snprintf(text, sizeof text, "Disc %d inserted", disc);
    host_menu_neighbours()->osd_push(text, 2500);
}
