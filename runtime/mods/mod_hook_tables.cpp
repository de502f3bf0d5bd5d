// Active hook tables and their dispatch. Registration goes to the plug-in
// registry; activation copies the hooks of the plan's plug-ins into flat
// arrays sorted by physical address, and the dispatch entries walk the run
// of one address by halving search. No allocation on the dispatch paths.
#include "mods/mod_hook_tables.h"

#include <algorithm>
#include <cstring>

#include "config/psx_switches.h"
#include "core/func_override.h"
#include "core/psx_state_hooks.h"
#include "devices/spu/spu.h"
#include "interp/mod_interp_hooks.h"
#include "mods/draw_distance.h"
#include "mods/mod_guest_functions.h"
#include "mods/mod_immediate.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "psx_memory.h"
#include "psx_mod_render.h"

namespace KelvaniteV4 {

namespace {

// Records from the plan point at their plug-in inside the caller's vector; the game netplay table
// reuses this type with a null plugin. Addresses are stored physical, as the lookups mask theirs
// the same way.
struct ActiveFunctionEntryHook {
    uint32_t address;
    ModEntryCallback entry;
    ModFilterCallback filter;
    const ModRuntimePlugin* plugin;
};

// One record can hold an instruction callback, a memory-address callback or just one of them, so
// each dispatcher skips records without its own. word is the opcode the hook expects at address.
struct ActiveInstructionHook {
    uint32_t address;
    uint32_t word;
    ModInstructionCallback on_instruction;
    const ModRuntimePlugin* plugin;
    ModMemoryAddressCallback on_memory_address;
};

struct PcmHook {
    ModPcmCallback callback;
    const ModRuntimePlugin* plugin;
};

// Apart from game_netplay and overrides, which outlive a plan, the vectors are emptied by
// clear_function_entry_hooks and refilled by build_function_entry_hooks.
struct HookTables {
    std::vector<ActiveFunctionEntryHook> entries;
    std::vector<ActiveInstructionHook> instructions;
    std::vector<ActiveFunctionEntryHook> game_netplay;
    std::vector<PcmHook> pcm;
    std::vector<FunctionOverridePlugin> overrides;
    int offline_probe = -1; // -1: not read yet
};

HookTables& tables()
{
    static HookTables t;
    return t;
}

// Drops the segment bits so mirrors of one address compare equal: 0x80010000 and 0xA0010000 both
// give 0x00010000.
constexpr uint32_t phys(uint32_t a) { return a & 0x1FFFFFFFu; }

// Index of the first record at or after p, or v.size() if there is none; v must be sorted. With
// addresses 10, 20, 20, 30 and p = 20, the range shrinks 0..4, 0..2, 0..1, 1..1 and the result is
// 1, the start of the run.
template <class T> size_t lower_bound_at(const std::vector<T>& v, uint32_t p)
{
    size_t lo = 0, hi = v.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (v[mid].address < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The sort must be stable: hooks that share an address run in table order, which is plan order for
// plug-ins and registration order for game netplay hooks.
template <class T> void sort_by_address(std::vector<T>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.address < b.address; });
}

// The gate covers both entry tables, so it can stay above zero after the plug-in tables are
// emptied. Call this after any change to either table, or dispatch may return early with hooks
// present.
void update_function_entry_count()
{
    g_psx_mod_function_entry_hooks = int32_t(tables().entries.size() + tables().game_netplay.size());
}

// While this holds, plug-in code must not touch the guest: entry hooks run on a CPU copy, and
// instruction and memory-address hooks are skipped.
bool own_view_outside_local_pass()
{
    return mod_plugin_context().netplay_own_view && !psx_mod_local_view_scope();
}

// The switch is read once and cached, so a later change to it goes unseen until the test reset
// puts -1 back.
bool offline_probe_on()
{
    HookTables& t = tables();
    if (t.offline_probe < 0) {
        const char* v = psx_switch_text(PSX_SW_GAME_FILTER_OFFLINE_PROBE);
        t.offline_probe = v && std::strcmp(v, "1") == 0 ? 1 : 0;
    }
    return t.offline_probe == 1;
}

// Registering the same callback again at the same physical address succeeds without adding a
// record, so it won't run twice per entry.
int register_game_netplay_hook(uint32_t address, ModEntryCallback entry, ModFilterCallback filter)
{
    HookTables& t = tables();
    const uint32_t p = phys(address);
    for (const ActiveFunctionEntryHook& h : t.game_netplay)
        if (h.address == p && h.entry == entry && h.filter == filter)
            return 1;
    t.game_netplay.push_back({p, entry, filter, nullptr});
    sort_by_address(t.game_netplay);
    update_function_entry_count();
    return 1;
}

// Runs on the real CPU state even in an own-view session, but only during netplay or with the
// offline probe on. Returns 1 once a filter has taken the function over.
int game_netplay_function_entry(CPUState* cpu, uint32_t address)
{
    const std::vector<ActiveFunctionEntryHook>& v = tables().game_netplay;
    if (v.empty())
        return 0;
    if (!psx_netplay_active() && !offline_probe_on())
        return 0;
    const uint32_t p = phys(address);
    for (size_t i = lower_bound_at(v, p); i < v.size() && v[i].address == p; ++i) {
        // Copied because a callback may register another hook, and the push could move the
        // vector's storage under a reference.
        const ActiveFunctionEntryHook h = v[i];
        if (h.entry)
            h.entry(cpu, address);
        if (h.filter && h.filter(cpu, address)) {
            // gpr[31] is the return address, so the guest resumes in the caller as if the function
            // had already returned.
            cpu->pc = cpu->gpr[31];
            return 1;
        }
    }
    return 0;
}

// Host-output accessors of the copied CPU state: side-effect-free reads,
// writes dropped.
uint32_t ho_peek_word(uint32_t address)
{
    // Peeks the aligned word that holds the address; one that can't be peeked reads as 0.
    uint32_t w = 0;
    return psx_peek_word(address & ~3u, &w) ? w : 0;
}
uint16_t ho_peek_half(uint32_t address)
{
    // Little-endian: if the word is 0x11223344, offset 0 gives 0x3344 and offset 2 gives 0x1122.
    const uint32_t w = ho_peek_word(address);
    return uint16_t((address & 2u) ? w >> 16 : w);
}
uint8_t ho_peek_byte(uint32_t address) { return uint8_t(ho_peek_word(address) >> (8 * (address & 3u))); }
void ho_drop_word(uint32_t, uint32_t) {}
void ho_drop_half(uint32_t, uint16_t) {}
void ho_drop_byte(uint32_t, uint8_t) {}

// Ties the depth to a block, so the early returns in the dispatch loop still bring it back down.
struct DepthGuard {
    int32_t& depth;
    explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

// Own-view form of the entry dispatch. Only entry callbacks of plug-ins marked netplay_host_output
// run; filters are passed over and finish requests are not looked at, so the guest function still
// runs.
void run_host_output_hooks(CPUState* cpu, uint32_t address)
{
    const std::vector<ActiveFunctionEntryHook>& v = tables().entries;
    const uint32_t p = phys(address);
    for (size_t i = lower_bound_at(v, p); i < v.size() && v[i].address == p; ++i) {
        const ActiveFunctionEntryHook h = v[i];
        if (!h.entry || !h.plugin || !h.plugin->netplay_host_output)
            continue;
        // A fresh copy for each hook: register changes reach neither the guest nor the next hook,
        // and the replaced accessors keep memory access to peeks and dropped writes.
        CPUState copy = *cpu;
        copy.read_word = ho_peek_word;
        copy.read_half = ho_peek_half;
        copy.read_byte = ho_peek_byte;
        copy.write_word = ho_drop_word;
        copy.write_half = ho_drop_half;
        copy.write_byte = ho_drop_byte;
        DepthGuard depth(mod_plugin_context().host_output_depth);
        ModPluginScope scope(h.plugin, &copy);
        h.entry(&copy, address);
    }
}

// The word at pc now, read as the scope allows.
uint32_t current_word(uint32_t pc)
{
    if (mod_host_output_scope_on()) {
        uint32_t w = 0;
        return psx_peek_word(pc & ~3u, &w) ? w : 0;
    }
    return psx_read_word(pc);
}

// The plugin pointer is the one arm_function_overrides handed over. The scope makes that plug-in
// current while its callback runs.
int invoke_package_override(CPUState* cpu, func_override_fn callback, void* plugin)
{
    ModPluginScope scope(static_cast<const ModRuntimePlugin*>(plugin), cpu);
    return callback(cpu);
}

// The plug-ins share one buffer in plan order, so a later callback sees what earlier ones wrote to
// it.
void mix_plugin_pcm(int16_t* frames, uint32_t count)
{
    const std::vector<PcmHook>& v = tables().pcm;
    for (size_t i = 0; i < v.size(); ++i) {
        const PcmHook h = v[i];
        ModPluginScope scope(h.plugin, nullptr);
        h.callback(frames, count);
    }
}

const PsxDrawDistanceClamp* clamp_find(uint32_t physical_pc, uint32_t word)
{
    const PsxDrawDistanceClampSite* site = psx_draw_distance_clamp_find(physical_pc, word);
    return site ? &site->clamp : nullptr;
}

uint32_t immediate_patch(uint32_t pc, uint32_t word) { return psx_mod_immediate_patch(pc, word); }

// Filled by position, so the entries must follow the field order of PsxModInterpHooks.
const PsxModInterpHooks k_interp_row = {mod_dispatch_instruction, mod_dispatch_memory_address, immediate_patch,
                                        mod_dispatch_function_entry, clamp_find, psx_mod_immediate_selector};

} // namespace

// Run this before the plan's plug-in vector is changed or destroyed, since the tables point into
// it.
void clear_function_entry_hooks()
{
    HookTables& t = tables();
    // The overlay goes first, so the mixer is no longer installed when its list is emptied.
    spu_set_pcm_overlay(nullptr);
    t.pcm.clear();
    t.entries.clear();
    t.instructions.clear();
    mod_guest_functions_install(nullptr, 0);
    g_psx_mod_instruction_hooks = 0;
    update_function_entry_count();
}

// Appends without clearing, so a second build needs clear_function_entry_hooks first or hooks
// would run twice. The plugins vector must stay alive and unmoved while the tables are in use,
// because each record keeps a pointer to its element.
void build_function_entry_hooks(const std::vector<ModRuntimePlugin>& plugins)
{
    HookTables& t = tables();
    for (const ModRuntimePlugin& pl : plugins)
        for (const ModFunctionEntryHook& h : mod_function_entry_hooks(pl.id))
            t.entries.push_back({phys(h.address), h.entry, h.filter, &pl});
    sort_by_address(t.entries);
    update_function_entry_count();

    std::vector<PsxModGuestFunction> guest;
    for (const ModRuntimePlugin& pl : plugins)
        for (const ModFunctionEntryHook& h : mod_guest_functions(pl.id))
            guest.push_back({h.address, h.entry, &pl});
    // more than the table holds cannot be registered: the registry admits
    // one plug-in per address of a 256-function window
    mod_guest_functions_install(guest.data(), uint32_t(std::min<size_t>(guest.size(), PSX_MOD_GUEST_FUNCTIONS_MAX)));

    for (const ModRuntimePlugin& pl : plugins)
        for (const ModInstructionHook& h : mod_instruction_hooks(pl.id))
            t.instructions.push_back({phys(h.address), h.word, h.instruction, &pl, h.memory_address});
    sort_by_address(t.instructions);
    // This gate counts both instruction and memory-address hooks, as they share one table.
    g_psx_mod_instruction_hooks = int32_t(t.instructions.size());

    for (const ModRuntimePlugin& pl : plugins)
        if (ModPcmCallback cb = mod_pcm_callback(pl.id))
            t.pcm.push_back({cb, &pl});
    // With no PCM callback in the plan, no overlay is installed and mixing takes no detour.
    if (!t.pcm.empty())
        spu_set_pcm_overlay(mix_plugin_pcm);
}

std::vector<FunctionOverridePlugin>& function_override_plugins() { return tables().overrides; }

// Walks the overrides in registration order and skips those whose plug-in is not in the plan. It
// stops at the first failure; overrides armed before it stay armed until disarm_function_overrides
// runs.
int arm_function_overrides(const std::vector<ModRuntimePlugin>& plugins, bool own_view,
                           const FunctionOverridePlugin** failed)
{
    for (FunctionOverridePlugin& o : tables().overrides) {
        const ModRuntimePlugin* match = nullptr;
        for (const ModRuntimePlugin& pl : plugins)
            if (pl.id == o.plugin_id) {
                match = &pl;
                break;
            }
        if (!match)
            continue;
        // An own-view session never arms a package override: the first one that matches the plan
        // fails with code 2 before anything is passed to the override core.
        const int code = own_view ? 2
                                  : func_override_add_package_scoped(
                                        o.spec.c_str(), o.address, o.callback, o.guard_count ? o.guards : nullptr,
                                        uint32_t(o.guard_count), o.cost, invoke_package_override,
                                        const_cast<ModRuntimePlugin*>(match));
        if (code != 0) {
            // Points into the override list, so it holds only until the next registration or
            // reset.
            if (failed)
                *failed = &o;
            return code;
        }
        o.armed = true;
    }
    return 0;
}

void disarm_function_overrides()
{
    func_override_reset_package_armed();
    for (FunctionOverridePlugin& o : tables().overrides)
        o.armed = false;
}

// Returns 1 when a hook took the function over and pc already holds the return address, 0 when the
// function should run. Plug-in hooks go first; if one takes over, later hooks at the address and
// the game netplay hooks are skipped.
int32_t mod_dispatch_function_entry(CPUState* cpu, uint32_t address)
{
    if (g_psx_mod_function_entry_hooks == 0 || !cpu)
        return 0;
    if (own_view_outside_local_pass()) {
        run_host_output_hooks(cpu, address);
        return game_netplay_function_entry(cpu, address);
    }
    ModPluginContext& c = mod_plugin_context();
    const std::vector<ActiveFunctionEntryHook>& v = tables().entries;
    const uint32_t p = phys(address);
    for (size_t i = lower_bound_at(v, p); i < v.size() && v[i].address == p; ++i) {
        const ActiveFunctionEntryHook h = v[i];
        DepthGuard depth(c.function_entry_depth);
        ModPluginScope scope(h.plugin, cpu);
        if (h.entry) {
            h.entry(cpu, address);
            // Set by psx_mod_finish_function during the callback, and acted on only after the
            // callback has returned.
            if (c.finish_requested) {
                cpu->pc = cpu->gpr[31];
                return 1;
            }
        } else if (h.filter && h.filter(cpu, address)) {
            cpu->pc = cpu->gpr[31];
            return 1;
        }
    }
    return game_netplay_function_entry(cpu, address);
}

// Runs the hooks registered for exactly this opcode at this address, so other code loaded there
// does not trigger them.
void mod_dispatch_instruction(CPUState* cpu, uint32_t pc, uint32_t word)
{
    // Addresses from 0xC0000000 up must be refused before masking: phys would turn 0xC0010000 into
    // 0x00010000 and match a hook in RAM.
    if (g_psx_mod_instruction_hooks == 0 || !cpu || pc > 0xBFFFFFFFu || own_view_outside_local_pass())
        return;
    const std::vector<ActiveInstructionHook>& v = tables().instructions;
    const uint32_t p = phys(pc);
    for (size_t i = lower_bound_at(v, p); i < v.size() && v[i].address == p; ++i) {
        const ActiveInstructionHook h = v[i];
        // Memory is read again for each hook, because an earlier hook at this pc may have replaced
        // the instruction.
        if (!h.on_instruction || h.word != word || current_word(pc) != word)
            continue;
        ModPluginScope scope(h.plugin, nullptr);
        h.on_instruction(cpu, pc);
        // Register 0 reads as zero on MIPS, so a value a hook left there must not survive.
        cpu->gpr[0] = 0;
    }
}

// Hooks are chained: each gets the address accepted so far, and the last accepted one is returned.
uint32_t mod_dispatch_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t ea)
{
    if (g_psx_mod_instruction_hooks == 0 || !cpu || pc > 0xBFFFFFFFu || own_view_outside_local_pass())
        return ea;
    const std::vector<ActiveInstructionHook>& v = tables().instructions;
    const uint32_t p = phys(pc);
    for (size_t i = lower_bound_at(v, p); i < v.size() && v[i].address == p; ++i) {
        const ActiveInstructionHook h = v[i];
        if (!h.on_memory_address || h.word != word || current_word(pc) != word)
            continue;
        uint32_t r;
        {
            ModPluginScope scope(h.plugin, nullptr);
            r = h.on_memory_address(cpu, pc, word, ea);
        }
        // A replacement must keep the low two bits. For ea 0x80100002, 0x80200002 is accepted,
        // while 0x80200000 is counted and dropped and ea stays as it was.
        if ((r & 3u) != (ea & 3u))
            psx_mod_counter_add("mod.memory_address.bad_alignment", 1);
        else
            ea = r;
    }
    return ea;
}

void mod_hook_tables_install()
{
    mod_plugin_context().local_view_scope = [] { return psx_mod_local_view_scope(); };
    psx_mod_interp_hooks_set(&k_interp_row);
}

// The count is refreshed again at the end because the clear still included the game netplay hooks.
void mod_hook_tables_reset_for_tests()
{
    clear_function_entry_hooks();
    HookTables& t = tables();
    t.game_netplay.clear();
    t.overrides.clear();
    t.offline_probe = -1;
    update_function_entry_count();
}

} // namespace KelvaniteV4

using namespace KelvaniteV4;

extern "C" {

int32_t psx_mod_register_function_entry_plugin(const char* id, uint32_t address, void (*entry)(CPUState*, uint32_t))
{
    if (!id || !address || !entry)
        return 0;
    return mod_register_function_entry_plugin(id, address, entry) ? 1 : 0;
}

int32_t psx_mod_register_function_filter_plugin(const char* id, uint32_t address,
                                                int32_t (*filter)(CPUState*, uint32_t))
{
    if (!id || !address || !filter)
        return 0;
    return mod_register_function_filter_plugin(id, address, filter) ? 1 : 0;
}

// Unlike the entry and filter forms above, this one checks only id here and leaves the other
// arguments to the registry, as do the next two.
int32_t psx_mod_register_guest_function_plugin(const char* id, uint32_t address, void (*fn)(CPUState*, uint32_t))
{
    return id && mod_register_guest_function_plugin(id, address, fn) ? 1 : 0;
}

int32_t psx_mod_register_instruction_plugin(const char* id, uint32_t address, uint32_t word,
                                            void (*fn)(CPUState*, uint32_t))
{
    return id && mod_register_instruction_plugin(id, address, word, fn) ? 1 : 0;
}

int32_t psx_mod_register_memory_address_plugin(const char* id, uint32_t address, uint32_t word,
                                               uint32_t (*fn)(const CPUState*, uint32_t, uint32_t, uint32_t))
{
    return id && mod_register_memory_address_plugin(id, address, word, fn) ? 1 : 0;
}

// Only records the override; arm_function_overrides puts it in force once a plan lists its
// plug-in.
int32_t psx_mod_register_function_override(const char* spec, uint32_t address, int (*callback)(CPUState*),
                                           const uint32_t* guards, uint32_t guard_count, int32_t cost)
{
    // The limit of 4 is the size of the guards array in the record, and the masked test also
    // refuses mirrors of address 0 such as 0x80000000.
    if (!spec || !*spec || phys(address) == 0 || (address & 3u) || !callback || guard_count > 4 ||
        (guard_count > 0 && !guards) || cost < -1)
        return 0;
    const std::string text = spec;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && (colon == 0 || colon + 1 == text.size()))
        return 0;
    std::vector<FunctionOverridePlugin>& list = tables().overrides;
    // A duplicate needs both the same spec and the same address, so one spec may cover several
    // addresses.
    for (const FunctionOverridePlugin& o : list)
        if (o.spec == text && o.address == address)
            return 0;
    FunctionOverridePlugin o;
    o.spec = text;
    // The part before the colon names the plug-in: "kelvanite.hook_probe:twice" gives
    // "kelvanite.hook_probe". Without a colon the whole spec is the id.
    o.plugin_id = text.substr(0, colon);
    o.address = address;
    o.callback = callback;
    for (uint32_t i = 0; i < guard_count; ++i)
        o.guards[i] = guards[i];
    o.guard_count = int32_t(guard_count);
    o.cost = cost;
    list.push_back(o);
    mod_register_function_override_marker(o.plugin_id);
    return 1;
}

int32_t psx_game_register_netplay_function_entry(uint32_t address, void (*entry)(CPUState*, uint32_t))
{
    return address && entry ? register_game_netplay_hook(address, entry, nullptr) : 0;
}

int32_t psx_game_register_netplay_function_filter(uint32_t address, int32_t (*filter)(CPUState*, uint32_t))
{
    return address && filter ? register_game_netplay_hook(address, nullptr, filter) : 0;
}

// Only records the request: the rest of the callback still runs, then mod_dispatch_function_entry
// returns to the guest caller.
int psx_mod_finish_function(CPUState* cpu)
{
    ModPluginContext& c = mod_plugin_context();
    // The CPU must be the one the running hook was given, so a plug-in can't finish a function
    // from outside its own entry callback.
    if (mod_host_output_scope_on() || !cpu || cpu != c.current_cpu || !c.current_plugin)
        return 0;
    c.finish_requested = true;
    return 1;
}

} // extern "C"
