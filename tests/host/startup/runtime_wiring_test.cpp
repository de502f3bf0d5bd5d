// The rows every area installs once the runtime is wired: the clock serves
// the real timed units in the machine's fixed order.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/clock_rows.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/timers.h"
#include "gpu/gr_neighbours.h"
#include "host/startup/psx_runtime.h"
#include "gpu/gpu_mod_packets.h"
#include "gpu/gpu_neighbours.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/menu/host_services.h"
#include "host/video/mod_host_setters.h"
#include "interp/mod_interp_hooks.h"
#include "mods/mod_activation.h"
#include "mods/mod_builtin_plugins.h"
#include "mods/mod_disc_request.h"
#include "mods/mod_guest_functions.h"
#include "mods/mod_host_calls.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resident_commands.h"
#include "mods/mod_texture_banks.h"
#include "mods/mods_install.h"
#include "state/state_neighbours.h"
#include "textures/hd_texture_residency.h"

namespace {

TEST(RuntimeWiring, ClockServesTheUnitsInTheFixedOrder)
{
    psx_clock_reset_rows();
    psx_runtime_install();
    interrupts_init();
    dma_init();
    timers_init();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        if (const PsxClockRow* r = psx_clock_row(i))
            names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{"sio", "cdrom", "dma", "timers", "interrupts", "spu_samples"}));
}

// Texture packs fill the slot residency members; with no pack configured
// the GPU keeps its neutral texture row, so its fast paths stay on.
TEST(RuntimeWiring, TexturePacksFillResidencyAndLeaveTheGpuRowNeutral)
{
    psx_state_neighbours_reset();
    psx_runtime_install();
    EXPECT_EQ(g_psx_state_nb->hd_residency_save, gpu_hd_textures_residency_save);
    EXPECT_EQ(g_psx_state_nb->hd_residency_load, gpu_hd_textures_residency_load);
    uint8_t* data = nullptr;
    size_t size = 1;
    EXPECT_EQ(g_psx_state_nb->hd_residency_save(&data, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(g_gr_textures, &gr_no_textures);
}

// The mods area routes guest-function dispatch to its table and registers
// every built-in plug-in by id, so resolution finds them.
TEST(RuntimeWiring, ModsInstallRoutesDispatchAndRegistersTheBuiltInPlugins)
{
    psx_mod_hooks_reset();
    KelvaniteV4::mod_clear_plugins_for_tests();
    psx_runtime_install();
    EXPECT_EQ(g_psx_mod_hooks->dispatch_guest_function, psx_mod_dispatch_guest_function);
    size_t count = 0;
    const KelvaniteV4::ModBuiltinPlugin* rows = KelvaniteV4::mod_builtin_plugins(&count);
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; i++)
        ids.push_back(rows[i].id);
    std::sort(ids.begin(), ids.end()); // the registry lists its ids in order
    // the eleven enhancement plug-ins and the hook probe of the tests
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), "kelvanite.hook_probe"), ids.end());
    EXPECT_EQ(KelvaniteV4::mod_registered_plugin_ids(), ids);
    // the inspection server reaches the resident cache only through the mods' table
    EXPECT_EQ(debug_commands_find("resident_status"), handle_resident_status);
    EXPECT_EQ(debug_commands_find("resident_events"), handle_resident_events);
}

// The plug-ins' hook rows and the host's row for plug-ins are in place.
TEST(RuntimeWiring, ModRowsReachTheInterpreterTheGpuAndTheHost)
{
    psx_mod_interp_hooks_reset();
    gpu_reset_neighbour_hooks();
    gpu_set_mod_packet_hooks(nullptr);
    KelvaniteV4::mod_set_host_calls(nullptr);
    host_mod_neighbours_reset();
    psx_runtime_install();
    EXPECT_NE(g_psx_mod_interp, psx_mod_interp_hooks_neutral());
    EXPECT_EQ(g_psx_mod_interp->immediate_select(70), 0);
    EXPECT_EQ(g_gpu_mod->on_vblank, mod_runtime_on_vblank);
    EXPECT_EQ(KelvaniteV4::mod_host_calls().set_hud_draw_cb, psx_host_set_hud_draw_cb);
    EXPECT_EQ(host_mod_neighbours()->mod_on_savestate_loaded, mod_runtime_on_savestate_loaded);
    EXPECT_EQ(host_mod_neighbours()->mod_disc_request, mod_runtime_disc_request);
    EXPECT_EQ(g_gpu_mod_packets->packet_bank, mod_texture_packet_bank);
    // a built-in plug-in reaches the host's setter through that row: the
    // disc speed's default multiplier without a plan
    g_mod_disc_divisor = 0;
    KelvaniteV4::builtin_cd_speed_activate();
    EXPECT_EQ(g_mod_disc_divisor, 4);
}

} // namespace
