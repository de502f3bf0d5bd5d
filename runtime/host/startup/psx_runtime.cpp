// Installs every area's rows, in area order.
#include "host/startup/psx_runtime.h"

#include "codegen/codegen_install.h"
#include "config/game_options.h"
#include "core/core_install.h"
#include "devices/devices_install.h"
#include "diagnostics/diagnostics_install.h"
#include "gpu/gpu_core.h"
#include "host/drive/disc_commands.h"
#include "host/present/present_shot_commands.h"
#include "host/present/render_pass_commands.h"
#include "host/video/video_look_commands.h"
#include "host/probes/host_diag_row.h"
#include "host/probes/video_commands.h"
#include "host/startup/host_codegen_row.h"
#include "host/startup/host_debug_commands.h"
#include "host/startup/host_mod_plugins.h"
#include "host/startup/host_mod_wiring.h"
#include "mods/mods_install.h"
#include "overlay/overlay_install.h"
#include "psx_memory.h"
#include "state/state_install.h"
#include "textures/hd_texture_session.h"

// Runs the install routines one after another on the caller's thread, the core first and the
// host's own rows after the other areas, and hands over psx_read_byte as a callback on the way. It
// takes no arguments, tests no result and has no once-only guard of its own, so a second call goes
// through the whole sequence again. A routine added here can count on what the calls above it set
// up, but not on those below it.
extern "C" void psx_runtime_install(void)
{
    psx_core_install();
    overlay_install();
    devices_install();
    gpu_install();
    diagnostics_install();
    state_install();
    textures_install();
    mods_install();
    codegen_install();
    host_codegen_row_install();
    host_mod_rows_install();
    game_options_set_ram_reader(psx_read_byte);
    host_diag_row_install();
    render_pass_commands_install();
    host_mod_plugin_rows_install();
    present_shot_commands_install();
    host_disc_commands_install();
    video_commands_install();
    video_look_commands_install();
    host_debug_commands_install();
}
