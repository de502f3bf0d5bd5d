// Native dispatch side of the overlay loader. Modules are indexed, loaded
// and their candidates registered, but nothing runs them natively yet: every
// dispatch is left to the interpreter, no native call is ever in progress
// for a store to hit, and no shadow run starts. The watched-code and loader
// generations are kept so lookups made later see every change.
#include "overlay/overlay_loader.h"


static uint32_t s_code_generation = 0;
static int32_t s_native_nesting = 0;
static int32_t s_load_frozen = 0;
static uint32_t s_loader_generation = 1;

void overlay_loader_note_code_write(void) { s_code_generation++; }
uint32_t overlay_loader_code_generation(void) { return s_code_generation; }
void overlay_loader_active_write_check(uint32_t, uint32_t) {}

void overlay_loader_shadow_escape_fixup(uint64_t, int32_t) {
    // Leaving module code: its pending cycles go to the clock first.
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = nullptr;
}

void overlay_loader_shadow_scheduler_escape_fixup(void) {
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = nullptr;
}

int32_t overlay_loader_shadow_native_thread_switch_bail(void) { return 0; }

int32_t overlay_loader_dispatch(CPUState*, uint32_t) { return 0; }
int32_t overlay_loader_call_native(CPUState*, uint32_t) { return 0; }
int32_t overlay_loader_native_nesting(void) { return s_native_nesting; }
void overlay_loader_set_native_nesting(int32_t nesting) { s_native_nesting = nesting; }

int32_t overlay_loader_shadow_running(void) { return 0; }
int32_t overlay_loader_active_contains(uint32_t, uint32_t) { return 0; }

int32_t overlay_loader_set_load_freeze(int32_t on) { return s_load_frozen = on != 0; }
int32_t overlay_loader_load_frozen(void) { return s_load_frozen; }

void overlay_loader_generation_advance(void) {
    // 0 never names a generation
    if (++s_loader_generation == 0) s_loader_generation = 1;
}
uint32_t overlay_loader_generation(void) { return s_loader_generation; }

int32_t overlay_fp_enabled(void) { return 0; }

void overlay_regs_snap(uint32_t* snapshot34, const CPUState* cpu) {
    if (!snapshot34 || !cpu) return;
    for (int i = 0; i < 32; ++i) snapshot34[i] = cpu->gpr[i];
    snapshot34[32] = cpu->hi;
    snapshot34[33] = cpu->lo;
}

uint32_t overlay_fp_log(uint32_t, const uint32_t*, const CPUState*, int32_t) { return 0; }

uint32_t psx_overlay_resident_crc_at(uint32_t, uint32_t* out_value) {
    if (out_value) *out_value = 0;
    return 0;
}
