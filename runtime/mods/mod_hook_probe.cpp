// The hook probe plug-in: its override answers a0 + 1000 in place of the
// probe function's a0 * 2, and its VBlank callback adds the demo's frame
// advance (read from the demo's public record) to a counter.
#include "mods/mod_hook_probe.h"

#include "mods/mod_hook_tables.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_services.h"

namespace KelvaniteV4 {

namespace {

constexpr uint32_t kDemoState = 0x801F0000u;
constexpr uint32_t kDemoMagic = 0x4F4D4544u; // "DEMO"

uint32_t s_last_frames;

int probe_override(CPUState* cpu)
{
    cpu->gpr[2] = cpu->gpr[4] + 1000u;
    psx_mod_counter_add("hook_probe.calls", 1);
    return 1;
}

void probe_vblank()
{
    psx_mod_counter_add("hook_probe.vblanks", 1);
    if (psx_mod_read_word(kDemoState) != kDemoMagic)
        return;
    const uint32_t frames = psx_mod_read_word(kDemoState + 4);
    if (frames > s_last_frames)
        psx_mod_counter_add("hook_probe.demo_frames", frames - s_last_frames);
    s_last_frames = frames;
}

} // namespace

void mod_hook_probe_register()
{
    psx_mod_register_vblank_plugin(kHookProbeId, probe_vblank);
    psx_mod_register_function_override("kelvanite.hook_probe:twice", kHookProbeAddress, probe_override,
                                       kHookProbeGuards, 2, 0);
}

void mod_hook_probe_activate() { s_last_frames = 0; }

} // namespace KelvaniteV4
