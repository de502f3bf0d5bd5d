// Guest memory, arenas, commands, counters and display forwarders of the
// native mod interface. Commands sit behind a lock because tools may run
// them from another thread; counters are added on the emulation thread
// only. Counter names are copied: a caller's buffer may not outlive it.
#include "mods/mod_services.h"

#include <cstring>
#include <mutex>

#include "core/dirty_ram.h"
#include "gpu/gpu_core.h"
#include "gpu/ws_engine.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_runtime.h"
#include "overlay/overlay_module_hooks.h"
#include "psx_memory.h"

// Backs the C functions through which plug-ins reach guest memory, arenas, named commands,
// counters and display figures. Host-output scope decides how memory behaves: reads become peeks,
// writes are dropped and allocations give 0. Commands and counters live in one table record,
// created on first use and searched by name. The number declared here is stamped on a counter
// whenever it changes.
uint64_t g_mod_vblanks = 0;

namespace {

using KelvaniteV4::mod_host_output_scope_on;
using KelvaniteV4::mod_plugin_context;

// The name field holds 63 characters and the terminator; registration checks this before copying.
struct Command {
    char name[64];
    PsxModCommandFn handler;
};

struct Counter {
    char name[64];
    uint64_t value;
    uint64_t vblank;
};

// The two counts tell which entries are valid; anything beyond them is leftover data.
struct ServiceTables {
    std::mutex commands_lock;
    Command commands[PSX_MOD_COMMANDS_MAX] = {};
    int command_count = 0;
    Counter counters[PSX_MOD_COUNTERS_MAX] = {};
    uint64_t counter_count = 0;
    uint64_t counter_overflow = 0;
};

ServiceTables& tables()
{
    // The language makes this first-use construction thread-safe, so the lock inside exists before
    // any caller takes it.
    static ServiceTables t;
    return t;
}

// Reads the aligned word that contains the address, or 0 when the peek fails.
uint32_t peek(uint32_t address)
{
    uint32_t w = 0;
    return psx_peek_word(address & ~3u, &w) ? w : 0;
}

// Writes are dropped in host-output scope and while an own-view session
// runs a host_output plug-in.
bool write_dropped()
{
    const KelvaniteV4::ModPluginContext& c = mod_plugin_context();
    return mod_host_output_scope_on() || (c.netplay_own_view && c.current_plugin && c.current_plugin->netplay_host_output);
}

} // namespace

extern "C" {

uint8_t psx_mod_read_byte(uint32_t address)
{
    // Guest words are little-endian: an address ending in 2 shifts by 16 and yields the third
    // byte.
    return mod_host_output_scope_on() ? uint8_t(peek(address) >> (8 * (address & 3u))) : psx_read_byte(address);
}

uint16_t psx_mod_read_half(uint32_t address)
{
    if (!mod_host_output_scope_on())
        return psx_read_half(address);
    // Bit 1 picks the upper or lower half; bit 0 is ignored in this scope.
    const uint32_t w = peek(address);
    return uint16_t((address & 2u) ? w >> 16 : w);
}

uint32_t psx_mod_read_word(uint32_t address)
{
    return mod_host_output_scope_on() ? peek(address) : psx_read_word(address);
}

void psx_mod_write_byte(uint32_t address, uint8_t value)
{
    if (!write_dropped())
        psx_host_write_byte(address, value);
}

void psx_mod_write_half(uint32_t address, uint16_t value)
{
    if (!write_dropped())
        psx_host_write_half(address, value);
}

void psx_mod_write_word(uint32_t address, uint32_t value)
{
    if (!write_dropped())
        psx_host_write_word(address, value);
}

void psx_mod_write_code_word(uint32_t address, uint32_t word)
{
    if (write_dropped())
        return;
    psx_host_write_word(address, word);
    // the changed code must not run from a stale translation
    dirty_ram_mark_executable_range(address & 0x1FFFFFFFu, 4);
}

uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment)
{
    return mod_host_output_scope_on() ? 0 : psx_mod_memory_alloc(length, alignment);
}

uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment)
{
    return mod_host_output_scope_on() ? 0 : psx_mod_gpu_dma_memory_alloc(length, alignment);
}

int psx_mod_register_command(const char* name, PsxModCommandFn handler)
{
    // Longer names are refused, not cut, so two commands cannot merge by accident.
    if (!name || !*name || std::strlen(name) > 63 || !handler)
        return 0;
    ServiceTables& t = tables();
    std::lock_guard<std::mutex> lock(t.commands_lock);
    // A known name gets the new handler in place. This comes before the capacity check, so
    // replacing works even with a full table.
    for (int i = 0; i < t.command_count; ++i)
        if (std::strcmp(t.commands[i].name, name) == 0) {
            t.commands[i].handler = handler;
            return 1;
        }
    if (t.command_count >= PSX_MOD_COMMANDS_MAX)
        return 0;
    Command& c = t.commands[t.command_count++];
    std::strcpy(c.name, name);
    c.handler = handler;
    return 1;
}

int psx_mod_run_command(const char* name, const char* args, char* out, int out_len)
{
    // Without room for the terminator there is nowhere to put a result.
    if (!out || out_len <= 0)
        return -1;
    ServiceTables& t = tables();
    PsxModCommandFn handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.commands_lock);
        for (int i = 0; name && i < t.command_count; ++i)
            if (std::strcmp(t.commands[i].name, name) == 0)
                handler = t.commands[i].handler;
    }
    // Emptied before the handler check, so an unknown command leaves an empty string and not old
    // text.
    out[0] = 0;
    if (!handler)
        return -1;
    // without the lock: a handler may register or run commands
    const int r = handler(args ? args : "", out, out_len);
    // Ends the text inside the buffer even if the handler filled it to the last byte.
    out[out_len - 1] = 0;
    return r;
}

int psx_mod_command_registered(const char* name)
{
    ServiceTables& t = tables();
    std::lock_guard<std::mutex> lock(t.commands_lock);
    for (int i = 0; name && i < t.command_count; ++i)
        if (std::strcmp(t.commands[i].name, name) == 0)
            return 1;
    return 0;
}

void psx_mod_counter_add(const char* name, uint32_t amount)
{
    if (!name || !*name)
        return;
    ServiceTables& t = tables();
    char key[sizeof(Counter::name)];
    // Names are cut to 63 characters, and the cut form is compared, so two names that differ only
    // after that share a counter.
    std::strncpy(key, name, sizeof key - 1);
    key[sizeof key - 1] = 0;
    for (uint64_t i = 0; i < t.counter_count; ++i) {
        Counter& c = t.counters[i];
        if (std::strcmp(c.name, key) == 0) {
            c.value += amount;
            c.vblank = g_mod_vblanks;
            return;
        }
    }
    // Sums the amounts that found no slot, not the names: a refused add of 5 raises it by 5.
    // Counters already present still count.
    if (t.counter_count >= PSX_MOD_COUNTERS_MAX) {
        t.counter_overflow += amount;
        return;
    }
    Counter& c = t.counters[t.counter_count++];
    std::memcpy(c.name, key, sizeof key);
    c.value = amount;
    c.vblank = g_mod_vblanks;
}

// Copies at most max entries but returns the full count: with 10 counters and max 4, four are
// filled and 10 comes back, so a caller can see it needs more room. Null arrays are skipped. The
// names point into the table and are not copies.
int psx_mod_counters_snapshot(const char** names_out, uint64_t* values_out, uint64_t* vblanks_out, int max,
                              uint64_t* overflow_out)
{
    const ServiceTables& t = tables();
    const uint64_t n = max > 0 ? (t.counter_count < uint64_t(max) ? t.counter_count : uint64_t(max)) : 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (names_out)
            names_out[i] = t.counters[i].name;
        if (values_out)
            values_out[i] = t.counters[i].value;
        if (vblanks_out)
            vblanks_out[i] = t.counters[i].vblank;
    }
    if (overflow_out)
        *overflow_out = t.counter_overflow;
    return int(t.counter_count);
}

int psx_mod_widescreen_x_margin(void) { return psx_ws_x_margin(); }
int psx_mod_set_adaptive_backdrop_preload(int on)
{
    gpu_ws_set_adaptive_backdrop_preload(on);
    return on != 0;
}

int psx_mod_display_width(void)
{
    // Zeroed first, so fields the call leaves alone read as 0.
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.width;
}

int psx_mod_display_height(void)
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.visible_height;
}

void mod_services_reset_for_tests(void)
{
    ServiceTables& t = tables();
    std::lock_guard<std::mutex> lock(t.commands_lock);
    // Resetting the counts is enough, since searches stop there and new entries overwrite the old
    // ones. The vblank number is left as it is.
    t.command_count = 0;
    t.counter_count = 0;
    t.counter_overflow = 0;
}

} // extern "C"
