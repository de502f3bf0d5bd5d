// The process-wide table of native code mod packages may name: plug-ins
// with their callbacks and hook lists, built-in resolvers and media
// preparers. Only native code registers; a manifest can only name an id.
// No lock: registration and lookups run on the mod runtime's thread (or at
// install time, before it starts).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "psx_cpu_state.h"

namespace KelvaniteV4 {

using ModPluginCallback = void (*)();
// interleaved stereo frames, changed in place
using ModPcmCallback = void (*)(int16_t* samples, uint32_t count);
using ModEntryCallback = void (*)(CPUState* cpu, uint32_t address);
using ModFilterCallback = int32_t (*)(CPUState* cpu, uint32_t address);
using ModInstructionCallback = void (*)(CPUState* cpu, uint32_t pc);
using ModMemoryAddressCallback = uint32_t (*)(const CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address);

struct ModFunctionEntryHook {
    uint32_t address = 0;
    ModEntryCallback entry = nullptr;
    ModFilterCallback filter = nullptr;
};

struct ModInstructionHook {
    uint32_t address = 0; // physical
    uint32_t word = 0;    // what guest memory must still hold
    ModInstructionCallback instruction = nullptr;
    ModMemoryAddressCallback memory_address = nullptr;
};

struct RegisteredPlugin {
    ModPluginCallback savestate = nullptr;
    ModPluginCallback activation = nullptr;
    ModPluginCallback session_reset = nullptr;
    ModPluginCallback vblank = nullptr;
    ModPcmCallback pcm = nullptr;
    std::vector<ModFunctionEntryHook> function_entry_hooks;
    std::vector<ModFunctionEntryHook> guest_functions;
    std::vector<ModInstructionHook> instruction_hooks;
    bool function_override = false;
};

struct ModPluginAudit {
    std::vector<std::string> undeclared_ids;
    std::vector<std::string> declared_ids;
    std::vector<std::string> manifest_errors;
    uint64_t manifest_count = 0;
};

std::map<std::string, RegisteredPlugin>& registered_plugins();

bool mod_register_activation_plugin(const std::string& id, ModPluginCallback callback);
bool mod_register_session_reset_plugin(const std::string& id, ModPluginCallback callback);
bool mod_register_vblank_plugin(const std::string& id, ModPluginCallback callback);
bool mod_register_pcm_plugin(const std::string& id, ModPcmCallback callback);
bool mod_register_savestate_plugin(const std::string& id, ModPluginCallback callback);
bool mod_register_function_override_marker(const std::string& id);

bool mod_register_guest_function_plugin(const std::string& id, uint32_t address, ModEntryCallback callback);
bool mod_register_function_entry_plugin(const std::string& id, uint32_t address, ModEntryCallback callback);
bool mod_register_function_filter_plugin(const std::string& id, uint32_t address, ModFilterCallback callback);
bool mod_register_memory_address_plugin(const std::string& id, uint32_t address, uint32_t word,
                                        ModMemoryAddressCallback callback);
bool mod_register_instruction_plugin(const std::string& id, uint32_t address, uint32_t word,
                                     ModInstructionCallback callback);

void mod_clear_plugins_for_tests();

// None of the lookups creates an entry.
bool mod_plugin_registered(const std::string& id);
std::vector<std::string> mod_registered_plugin_ids();
std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string& id);
std::vector<ModFunctionEntryHook> mod_guest_functions(const std::string& id);
std::vector<ModInstructionHook> mod_instruction_hooks(const std::string& id);
ModPcmCallback mod_pcm_callback(const std::string& id);
void mod_invoke_activation_plugin(const std::string& id);
void mod_invoke_vblank_plugin(const std::string& id);
void mod_invoke_savestate_plugin(const std::string& id);
void mod_reset_plugin_sessions();

// Reads every manifest.toml under the roots and lists the registered ids
// no manifest declares.
ModPluginAudit mod_audit_registered_plugins(const std::vector<std::filesystem::path>& roots);

} // namespace KelvaniteV4

// Plain-function forms: 1 on success, 0 otherwise (also for a null id).
extern "C" {
int32_t psx_mod_register_activation_plugin(const char* id, void (*callback)(void));
int32_t psx_mod_register_session_reset_plugin(const char* id, void (*callback)(void));
int32_t psx_mod_register_vblank_plugin(const char* id, void (*callback)(void));
int32_t psx_mod_register_pcm_plugin(const char* id, void (*callback)(int16_t* samples, uint32_t count));
int32_t psx_mod_register_savestate_plugin(const char* id, void (*callback)(void));
}
