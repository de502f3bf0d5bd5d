// Wiring of the in-game menus and on-screen messages (see host_menu_wiring.h).
#include "host/menu/host_menu_wiring.h"

#include <filesystem>
#include <system_error>

#include "config/host_paths.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/frame/host_keymap.h"
#include "host/menu/host_osd.h"
#include "host/menu/menu_provider.h"
#include "host/menu/runtime_menu.h"
#include "host/menu/savestate_panel.h"
#include "platform/psx_paths.h"

namespace {

HostMenuNeighbours s_row;
// the SDL drawer the row held when the menus were wired
void (*s_draw_after)(PsxSdlRenderer*) = nullptr;
bool s_drawing = false;

// The display first. As the row's drawer it then draws what it found
// there (the rewind strip); a wiring installed after it calls it first and
// draws its own part afterwards. A chain that leads back here ends here.
void draw_sdl(PsxSdlRenderer* renderer)
{
    if (s_drawing) return;
    s_drawing = true;
    host_osd_draw_sdl(renderer);
    if (host_menu_neighbours()->osd_draw_sdl == draw_sdl && s_draw_after) s_draw_after(renderer);
    s_drawing = false;
}

void volume_adjust(int delta) { (void)host_volume_adjust(delta); }
void menu_input(int code, int repeat) { psx_runtime_menu_input(code, repeat); }
void panel_state(int open, int slot) { (void)psx_savestate_menu_set_state(open, slot); }

bool regular_file(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

void host_menu_rows_install(void)
{
    const HostMenuNeighbours* now = host_menu_neighbours();
    if (now->osd_draw_sdl != draw_sdl) s_draw_after = now->osd_draw_sdl;
    s_row = *now;
    s_row.osd_push = host_osd_push;
    s_row.osd_set_status = host_osd_set_status;
    s_row.osd_draw_sdl = draw_sdl;
    s_row.volume_get = host_volume_get;
    s_row.volume_set = host_volume_set;
    s_row.volume_adjust = volume_adjust;
    s_row.runtime_menu_open = psx_runtime_menu_open;
    s_row.runtime_menu_is_open = psx_runtime_menu_is_open;
    s_row.runtime_menu_close = psx_runtime_menu_close;
    s_row.runtime_menu_input = menu_input;
    s_row.runtime_menu_set_fallback_enabled = psx_runtime_menu_set_fallback_enabled;
    s_row.menu_builtin_provider = deduzo_ui_psx_menu_provider;
    s_row.savestate_menu_set_state = panel_state;
    s_row.savestate_menu_note_slots_changed = psx_savestate_menu_note_slots_changed;
    host_menu_neighbours_set(&s_row);
}

void startup_load_hotkeys(void)
{
    const std::filesystem::path beside = KelvaniteV4::path_from_utf8(psx_exe_dir()) / "config.ini";
    if (regular_file(beside))
        host_keymap_load(KelvaniteV4::path_utf8(beside).c_str());
    else if (regular_file("config.ini"))
        host_keymap_load("config.ini");
    else
        host_keymap_load(nullptr);
}
