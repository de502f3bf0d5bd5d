// Overlay loader entry points used by the memory bus, exception delivery,
// the scheduler, the dispatch loop and the interpreter.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Initialisation (start-up's overlay worker, before the guest runs): the
// identity, the callback table, the cache scan, BIOS-resident modules, the
// image warm-up and the interrupt policy; the loader is active afterwards.
void overlay_loader_init(const char* cache_dir, const char* game, uint32_t config_hash);
// Scans the cache again (new modules are added) unless inactive or frozen.
void overlay_loader_rescan(void);
// Overlay capture's note of code a DMA put into RAM (nothing to do).
void overlay_loader_check_cache(uint32_t address, uint32_t length, const void* data);
// 1 when the indexed module of this region base and identity matches live
// RAM in every one of its functions.
int32_t overlay_loader_has_cached_crc(uint32_t region_base, uint32_t identity);

// Memory write path.
void overlay_loader_note_code_write(void);
void overlay_loader_active_write_check(uint32_t address, uint32_t width);
uint32_t overlay_loader_code_generation(void);
// After a state load.
void overlay_loader_resync_validation_after_restore(void);
// Escape hooks before long jumps out of native module code.
void overlay_loader_shadow_escape_fixup(uint64_t epoch, int32_t value);
void overlay_loader_shadow_scheduler_escape_fixup(void);
// 1 while an overlay shadow run forbids a guest thread switch.
int32_t overlay_loader_shadow_native_thread_switch_bail(void);

// Native dispatch (1 = ran natively, cpu->pc = next PC; 0 = interpret).
int32_t overlay_loader_dispatch(CPUState* cpu, uint32_t pc);
// The interpreter's entry for a call it is about to make.
int32_t overlay_loader_call_native(CPUState* cpu, uint32_t pc);
int32_t overlay_loader_is_candidate(uint32_t physical);
// Advances the loader generation and empties the checked-region list.
void overlay_loader_clear_lazy_miss(void);
// Native switch (default on).
int32_t overlay_loader_set_native_exec(int32_t on);
int32_t overlay_loader_get_native_exec(void);
// Block list of physical entries: the new count, the count unchanged for
// an address already listed, 0xFFFFFFFF when full.
uint32_t overlay_loader_native_block_add(uint32_t address);
void overlay_loader_native_block_clear(void);
uint32_t overlay_loader_native_block_list(uint32_t* out, uint32_t capacity);
uint64_t overlay_loader_native_block_hits(void);
// Depth of the stack of running native functions and the innermost one's
// entry; the setter leaves the depth alone when it is above 64.
void overlay_loader_native_nesting(int32_t* depth, uint32_t* inprogress);
void overlay_loader_set_native_nesting(int32_t depth, uint32_t inprogress);
uint32_t overlay_loader_native_inprogress(void);
uint32_t overlay_loader_get_inprogress(void);
// The hot table's most-called entry (first in slot order); zeroes counts.
void overlay_loader_take_hot_native(uint32_t* address, uint64_t* calls);
// Interior-entry probe for one physical address.
void overlay_loader_cps_probe_set(uint32_t address);
void overlay_loader_cps_probe_get(uint32_t* pc, uint64_t* hits, uint32_t* found, int32_t* candidate,
                                  int32_t* ranges, int32_t* matched, int32_t* outcome, int32_t* in_range);
// 1 while a native-versus-interpreter shadow run is in progress.
int32_t overlay_loader_shadow_running(void);
int32_t psx_overlay_shadow_diff_active(void);
// 1 when the innermost native function running holds the address (same
// segment bits, physical address inside one of its ranges).
int32_t overlay_loader_active_contains(uint32_t segment_bits, uint32_t physical);
// Load freeze: while on, no module is loaded and rescans do nothing.
int32_t overlay_loader_set_load_freeze(int32_t on);
int32_t overlay_loader_load_frozen(void);
// The lazy-loader generation: advances whenever loaded modules or the index
// change, so that remembered misses are looked at again.
void overlay_loader_generation_advance(void);
uint32_t overlay_loader_generation(void);

// Shadow diff of candidates against the interpreter.
int32_t overlay_loader_set_diff_mode(int32_t on);
void overlay_loader_get_shadow_summary(uint64_t* calls, uint64_t* divergences, uint32_t* first_entry);
int32_t overlay_loader_dump_shadow(char* buffer, int32_t size);
int32_t overlay_loader_dump_shadow_detail(char* buffer, int32_t size);

// Fingerprint log of candidate calls.
int32_t overlay_fp_enabled(void);
void overlay_regs_snap(uint32_t* snapshot34, const CPUState* cpu);
uint32_t overlay_regs_crc(const CPUState* cpu);
uint32_t overlay_fp_log(uint32_t address, const uint32_t* snapshot34, const CPUState* cpu, int32_t native);
// Entries written, -1 when the file cannot be created.
int32_t overlay_loader_write_fp_file(const char* path);
// Last CRC computed by any validation; *out_value := 0.
uint32_t psx_overlay_resident_crc_at(uint32_t address, uint32_t* out_value);

// The flush of the innermost module's pending cycles that the bus calls:
// g_overlay_flush_pending_cycles in core/exec_state.h.

#ifdef __cplusplus
}
#endif
