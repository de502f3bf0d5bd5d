// The hook half of the native mod interface: registration entries, the
// active tables built from the committed plan's plug-ins (sorted by
// physical address, walked by halving search), the gate counters the
// interpreter, dispatcher and compiled modules test before calling in, the
// dispatch entries, package function overrides and PCM mixing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "psx_cpu_state.h"

namespace KelvaniteV4 {

using ModRuntimePlugin = ModResolution::Plugin;

using ModOverrideCallback = int (*)(CPUState* cpu);

struct FunctionOverridePlugin {
    std::string spec;
    std::string plugin_id;
    uint32_t address = 0;
    ModOverrideCallback callback = nullptr;
    uint32_t guards[4] = {};
    int32_t guard_count = 0;
    int32_t cost = 0;
    bool armed = false;
};

// Empties the active tables and the PCM overlay; game netplay hooks stay.
void clear_function_entry_hooks();
// Fills the tables from the plan's plug-ins, in plan order.
void build_function_entry_hooks(const std::vector<ModRuntimePlugin>& plugins);

std::vector<FunctionOverridePlugin>& function_override_plugins();
// Arms every override whose plug-in is in the plan: 0, or the first
// failure's code with its record in *failed.
int arm_function_overrides(const std::vector<ModRuntimePlugin>& plugins, bool own_view,
                           const FunctionOverridePlugin** failed);
void disarm_function_overrides();

// The dispatch entries behind the interpreter's row.
int32_t mod_dispatch_function_entry(CPUState* cpu, uint32_t address);
void mod_dispatch_instruction(CPUState* cpu, uint32_t pc, uint32_t word);
uint32_t mod_dispatch_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t ea);

// The interpreter's row (instruction, memory-address, immediate, entry and
// clamp hooks); the gates keep its usual path while nothing is live.
void mod_hook_tables_install();

// Tests: forget the game netplay hooks, the overrides and the cached
// offline-probe switch.
void mod_hook_tables_reset_for_tests();

} // namespace KelvaniteV4

extern "C" {
int32_t psx_mod_register_function_entry_plugin(const char* id, uint32_t address,
                                               void (*entry)(CPUState*, uint32_t));
int32_t psx_mod_register_function_filter_plugin(const char* id, uint32_t address,
                                                int32_t (*filter)(CPUState*, uint32_t));
int32_t psx_mod_register_guest_function_plugin(const char* id, uint32_t address,
                                               void (*fn)(CPUState*, uint32_t));
int32_t psx_mod_register_instruction_plugin(const char* id, uint32_t address, uint32_t word,
                                            void (*fn)(CPUState*, uint32_t));
int32_t psx_mod_register_memory_address_plugin(const char* id, uint32_t address, uint32_t word,
                                               uint32_t (*fn)(const CPUState*, uint32_t, uint32_t, uint32_t));
int32_t psx_mod_register_function_override(const char* spec, uint32_t address, int (*callback)(CPUState*),
                                           const uint32_t* guards, uint32_t guard_count, int32_t cost);
int32_t psx_game_register_netplay_function_entry(uint32_t address, void (*entry)(CPUState*, uint32_t));
int32_t psx_game_register_netplay_function_filter(uint32_t address, int32_t (*filter)(CPUState*, uint32_t));

// psx_mod_function_entry, psx_mod_instruction and psx_mod_memory_address
// are the overlay callback forms (overlay/overlay_module_hooks.h); they
// reach the entries below through the interpreter's row.
int psx_mod_finish_function(CPUState* cpu);
}
