// The plug-in map of the registry: callback slots, hook lists and their
// address rules, lookups, and the audit against manifests on disk. A
// refused registration changes nothing: every check after the entry is
// created can only fail for an entry that existed before.
#include "mods/mod_plugin_registry.h"

#include <set>
#include <system_error>

#include "config/host_paths.h"
#include "mods/mod_ids.h"
#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {

namespace {

// Keeps one process-wide map from plug-in id to callbacks and hooks, which the registration calls
// fill and the lookups and invokers read. A registration checks its arguments and refuses a slot
// or hook address that is already taken, so the first caller keeps it. Lookups add no entry and
// treat an unknown id like one with nothing registered. The audit compares the registered ids with
// the plug-ins named by manifests under the given folders. The C functions at the end wrap the
// single-callback registrations. No lock is taken here, so calls must not run at the same time.
constexpr uint32_t kPhysMask = 0x1FFFFFFFu;
// Caps the address before it is masked. The mask drops the top three bits, so 0xC0010000 would
// otherwise pass for physical 0x00010000.
constexpr uint32_t kLastGuestAddress = 0xBFFFFFFFu;

// LB LH LWL LW LBU LHU LWR SB SH SWL SW SWR LWC2 SWC2
constexpr uint64_t kLoadStoreOpcodes = (1ull << 0x20) | (1ull << 0x21) | (1ull << 0x22) | (1ull << 0x23) |
                                       (1ull << 0x24) | (1ull << 0x25) | (1ull << 0x26) | (1ull << 0x28) |
                                       (1ull << 0x29) | (1ull << 0x2A) | (1ull << 0x2B) | (1ull << 0x2E) |
                                       (1ull << 0x32) | (1ull << 0x3A);

// The member pointer picks the slot, so one body serves each kind that has a single callback.
// operator[] may create the entry, which is why the arguments are tested before it.
template <typename Fn>
bool set_slot(const std::string& id, Fn callback, Fn RegisteredPlugin::*slot)
{
    if (!callback || !valid_id(id))
        return false;
    RegisteredPlugin& entry = registered_plugins()[id];
    if (entry.*slot)
        return false;
    entry.*slot = callback;
    return true;
}

// Uses map::find because operator[] would add an empty entry for an unknown id. The pointer
// survives later insertions but not a clear of the map.
const RegisteredPlugin* find(const std::string& id)
{
    const auto& map = registered_plugins();
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// An override marker alone does not count. Such a plug-in is absent from
// mod_registered_plugin_ids, and so from the audit's undeclared list, though mod_plugin_registered
// reports it.
bool listed(const RegisteredPlugin& p)
{
    return p.savestate || p.activation || p.session_reset || p.vblank || p.pcm || !p.function_entry_hooks.empty() ||
           !p.guest_functions.empty() || !p.instruction_hooks.empty();
}

// Entry callbacks and filters share one list, so a plug-in can have one or the other at an
// address, not both. The address is stored as given, not masked.
bool entry_or_filter(const std::string& id, uint32_t address, ModEntryCallback entry, ModFilterCallback filter)
{
    if (!valid_id(id) || address == 0 || (!entry && !filter))
        return false;
    RegisteredPlugin& p = registered_plugins()[id];
    // XOR leaves the bits that differ, and the mask ignores the segment: 0x80010000 and 0xA0010000
    // give 0x20000000, then 0, and count as the same address. Hooks of other plug-ins are not
    // looked at.
    for (const ModFunctionEntryHook& h : p.function_entry_hooks)
        if (((h.address ^ address) & kPhysMask) == 0)
            return false;
    p.function_entry_hooks.push_back({address, entry, filter});
    return true;
}

bool is_regular_file(const std::filesystem::directory_entry& entry)
{
    std::error_code ec;
    const std::filesystem::file_status cached = entry.symlink_status(ec);
    // A definite type from the entry itself settles the answer. A symlink is followed by path
    // instead, so a link to a regular file counts; an error there gives false.
    if (!ec && cached.type() != std::filesystem::file_type::symlink &&
        cached.type() != std::filesystem::file_type::unknown && cached.type() != std::filesystem::file_type::none)
        return cached.type() == std::filesystem::file_type::regular;
    return std::filesystem::is_regular_file(entry.path(), ec);
}

} // namespace

std::map<std::string, RegisteredPlugin>& registered_plugins()
{
    // Built on the first call, so a registration made during static initialisation finds a working
    // map whatever the order of the source files.
    static std::map<std::string, RegisteredPlugin> map;
    return map;
}

bool mod_register_activation_plugin(const std::string& id, ModPluginCallback callback)
{
    return set_slot(id, callback, &RegisteredPlugin::activation);
}
bool mod_register_session_reset_plugin(const std::string& id, ModPluginCallback callback)
{
    return set_slot(id, callback, &RegisteredPlugin::session_reset);
}
bool mod_register_vblank_plugin(const std::string& id, ModPluginCallback callback)
{
    return set_slot(id, callback, &RegisteredPlugin::vblank);
}
bool mod_register_pcm_plugin(const std::string& id, ModPcmCallback callback)
{
    return set_slot(id, callback, &RegisteredPlugin::pcm);
}
bool mod_register_savestate_plugin(const std::string& id, ModPluginCallback callback)
{
    return set_slot(id, callback, &RegisteredPlugin::savestate);
}

// Records only that an override exists and takes no callback; a second marker for the same id is
// refused.
bool mod_register_function_override_marker(const std::string& id)
{
    if (!valid_id(id))
        return false;
    RegisteredPlugin& p = registered_plugins()[id];
    if (p.function_override)
        return false;
    p.function_override = true;
    return true;
}

bool mod_register_guest_function_plugin(const std::string& id, uint32_t address, ModEntryCallback callback)
{
    if (!callback || !valid_id(id) || (address & 3u) != 0)
        return false;
    const uint32_t phys = address & kPhysMask;
    // Segment aliases fold into one physical window, so 0x8F000010 is stored as 0x0F000010. The
    // cap on the raw address is still needed, as 0xCF000010 folds to the same value.
    if (phys < 0x0F000000u || phys > 0x0FFFFFFFu || address > kLastGuestAddress)
        return false;
    // Here an address is unique across all plug-ins, not just within one. The search runs before
    // operator[], so a refusal leaves no new entry behind.
    for (const auto& [other, p] : registered_plugins())
        for (const ModFunctionEntryHook& h : p.guest_functions)
            if (h.address == phys)
                return false;
    registered_plugins()[id].guest_functions.push_back({phys, callback, nullptr});
    return true;
}

bool mod_register_function_entry_plugin(const std::string& id, uint32_t address, ModEntryCallback callback)
{
    return callback && entry_or_filter(id, address, callback, nullptr);
}

bool mod_register_function_filter_plugin(const std::string& id, uint32_t address, ModFilterCallback callback)
{
    return callback && entry_or_filter(id, address, nullptr, callback);
}

bool mod_register_memory_address_plugin(const std::string& id, uint32_t address, uint32_t word,
                                        ModMemoryAddressCallback callback)
{
    // The top six bits of the word are its primary opcode: 0x8FA20010 shifts down to 0x23, the bit
    // for LW, and passes.
    if (((kLoadStoreOpcodes >> (word >> 26)) & 1u) == 0)
        return false;
    // The mask demands a word-aligned address whose physical form lies below 0x00800000.
    if (!callback || !valid_id(id) || address > kLastGuestAddress || (address & 0x1F800003u) != 0)
        return false;
    const uint32_t phys = address & kPhysMask;
    RegisteredPlugin& p = registered_plugins()[id];
    // The word is part of the key, so one address can hold memory-address hooks for different
    // instruction words.
    for (const ModInstructionHook& h : p.instruction_hooks)
        if (h.address == phys && h.word == word && h.memory_address)
            return false;
    p.instruction_hooks.push_back({phys, word, nullptr, callback});
    return true;
}

bool mod_register_instruction_plugin(const std::string& id, uint32_t address, uint32_t word,
                                     ModInstructionCallback callback)
{
    if (!callback || !valid_id(id) || address > kLastGuestAddress || (address & 0x1F800003u) != 0)
        return false;
    const uint32_t phys = address & kPhysMask;
    RegisteredPlugin& p = registered_plugins()[id];
    // Here the address alone is the key; the word is stored but not compared.
    for (const ModInstructionHook& h : p.instruction_hooks)
        if (h.address == phys)
            return false;
    p.instruction_hooks.push_back({phys, word, callback, nullptr});
    return true;
}

void mod_clear_plugins_for_tests() { registered_plugins().clear(); }

bool mod_plugin_registered(const std::string& id)
{
    const RegisteredPlugin* p = find(id);
    return p && (listed(*p) || p->function_override);
}

std::vector<std::string> mod_registered_plugin_ids()
{
    std::vector<std::string> ids;
    for (const auto& [id, p] : registered_plugins())
        if (listed(p))
            ids.push_back(id);
    return ids;
}

// Returns a copy, so the caller's list is not affected by later registrations.
std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string& id)
{
    const RegisteredPlugin* p = find(id);
    return p ? p->function_entry_hooks : std::vector<ModFunctionEntryHook>{};
}

std::vector<ModFunctionEntryHook> mod_guest_functions(const std::string& id)
{
    const RegisteredPlugin* p = find(id);
    return p ? p->guest_functions : std::vector<ModFunctionEntryHook>{};
}

std::vector<ModInstructionHook> mod_instruction_hooks(const std::string& id)
{
    const RegisteredPlugin* p = find(id);
    return p ? p->instruction_hooks : std::vector<ModInstructionHook>{};
}

// Null means either an unknown id or a plug-in without a PCM callback.
ModPcmCallback mod_pcm_callback(const std::string& id)
{
    const RegisteredPlugin* p = find(id);
    return p ? p->pcm : nullptr;
}

void mod_invoke_activation_plugin(const std::string& id)
{
    if (const RegisteredPlugin* p = find(id); p && p->activation)
        p->activation();
}

void mod_invoke_vblank_plugin(const std::string& id)
{
    if (const RegisteredPlugin* p = find(id); p && p->vblank)
        p->vblank();
}

void mod_invoke_savestate_plugin(const std::string& id)
{
    if (const RegisteredPlugin* p = find(id); p && p->savestate)
        p->savestate();
}

// Runs for each registered plug-in in id order, whether or not a plan uses it. A callback may
// register another id, since std::map iterators survive insertion, but must not clear the map.
void mod_reset_plugin_sessions()
{
    for (const auto& [id, p] : registered_plugins())
        if (p.session_reset)
            p.session_reset();
}

ModPluginAudit mod_audit_registered_plugins(const std::vector<std::filesystem::path>& roots)
{
    namespace fs = std::filesystem;
    ModPluginAudit audit;
    std::set<std::string> declared;
    for (const fs::path& root : roots) {
        std::error_code ec;
        // A missing root also ends up here, and the remaining roots are still searched.
        if (!fs::is_directory(fs::status(root, ec))) {
            audit.manifest_errors.push_back(path_utf8(root) + ": not a directory");
            continue;
        }
        fs::recursive_directory_iterator it(root, ec);
        // A failing step ends the walk of this root only. Manifests read before it still count,
        // and ec is reported after the loop.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            if (entry.path().filename() != "manifest.toml" || !is_regular_file(entry))
                continue;
            ModPackage package;
            std::string error;
            // When a manifest cannot be read, its plug-ins count as undeclared unless another
            // manifest names them.
            if (ModPackageManager::read_manifest(entry.path(), package, &error)) {
                audit.manifest_count++;
                for (const ModPlugin& plugin : package.plugins)
                    declared.insert(plugin.id);
            } else {
                audit.manifest_errors.push_back(
                    path_utf8(entry.path()) + ": " + error);
            }
        }
        if (ec)
            audit.manifest_errors.push_back(path_utf8(root) + ": " + ec.message());
    }
    // The set has already sorted the ids and merged those that several manifests declare.
    audit.declared_ids.assign(declared.begin(), declared.end());
    for (const std::string& id : mod_registered_plugin_ids())
        if (!declared.count(id))
            audit.undeclared_ids.push_back(id);
    return audit;
}

} // namespace KelvaniteV4

extern "C" {

// The id is tested first because building a std::string from a null pointer is undefined. A null
// callback needs no test here, as set_slot refuses it.
int32_t psx_mod_register_activation_plugin(const char* id, void (*callback)(void))
{
    return id && KelvaniteV4::mod_register_activation_plugin(id, callback) ? 1 : 0;
}
int32_t psx_mod_register_session_reset_plugin(const char* id, void (*callback)(void))
{
    return id && KelvaniteV4::mod_register_session_reset_plugin(id, callback) ? 1 : 0;
}
int32_t psx_mod_register_vblank_plugin(const char* id, void (*callback)(void))
{
    return id && KelvaniteV4::mod_register_vblank_plugin(id, callback) ? 1 : 0;
}
int32_t psx_mod_register_pcm_plugin(const char* id, void (*callback)(int16_t* samples, uint32_t count))
{
    return id && KelvaniteV4::mod_register_pcm_plugin(id, callback) ? 1 : 0;
}
int32_t psx_mod_register_savestate_plugin(const char* id, void (*callback)(void))
{
    return id && KelvaniteV4::mod_register_savestate_plugin(id, callback) ? 1 : 0;
}

} // extern "C"
