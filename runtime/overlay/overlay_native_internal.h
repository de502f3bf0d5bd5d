// What the native side of the loader shares between its units: dispatch
// (overlay_loader.cpp), lazy region loading, the shadow diff with the
// fingerprint log, and the inspection queries. Emulation thread only.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "overlay/overlay_loader_internal.h"

#define OVERLAY_ACTIVE_MAX 64
#define OVERLAY_NRING_SIZE 16384
#define OVERLAY_BLOCK_MAX 64
#define OVERLAY_CHECKED_REGION_MAX 256
#define OVERLAY_AGREEMENT_DONE 32u

struct overlay_dispatch_counters {
    uint64_t interpreted;     // dispatches left to the interpreter
    uint64_t native_calls;
    uint64_t calls_begun;
    uint64_t would_run;       // refused by the switch or the block list
    uint64_t diff_gated;      // interior entries held back by the shadow gate
    uint64_t segment_native;  // non-KSEG0 PCs run natively
    uint64_t segment_alias;   // non-KSEG0 PCs interpreted
    uint32_t blacklisted;     // self-modification blacklistings
    uint32_t last_write_pc, last_write_address, last_write_size;
};
extern overlay_dispatch_counters g_overlay_disp;

// A mutable candidate, or null.
overlay_candidate* overlay_candidate_mut(int32_t index);
// Blacklists a candidate (state 2, valid count lowered); 1 when it was not
// blacklisted before.
int32_t overlay_candidate_blacklist(int32_t index);
// The candidate's entry as the manifest wrote it (segment bits included).
inline uint32_t overlay_candidate_entry(const overlay_candidate& c) { return c.segment | c.physical; }
// 1 when one of the candidate's ranges overlaps [physical, physical + size).
int32_t overlay_candidate_overlaps(const overlay_candidate& c, uint32_t physical, uint32_t size);
// The module call of the contract: flush the module outside, run this
// module's function with phase 2, flush, restore.
void overlay_module_call(CPUState* cpu, const overlay_candidate& c);

// Native switch and the block list (physical addresses).
extern int32_t g_overlay_native_exec;
int32_t overlay_native_blocked(uint32_t physical);

// ---- lazy region loading ----
// 1 when a module was loaded (and registered candidates).
int32_t try_load_region_impl(uint32_t segment_bits, uint32_t physical);
// The RAM region a physical PC belongs to; record adds it to the
// checked-region list.
uint32_t overlay_lazy_region_base(uint32_t physical, int32_t record);
// 1 when a lazy row's entry is exactly this address (segment bits too).
int32_t overlay_lazy_row_at(uint32_t address);
int32_t overlay_lazy_checked_regions(uint32_t* out, int32_t cap);
int32_t overlay_lazy_last_file_found(void);
void overlay_lazy_checked_clear(void);
void overlay_lazy_reset(void);

// ---- shadow diff ----
// The exact-entry gate: diff mode on, the candidate selected, outside the
// kernel area, no shadow run, and a diff address set or agreement short.
int32_t overlay_shadow_gate(int32_t candidate, uint32_t physical);
// The candidate whose native side is running in a shadow run, -1 none.
int32_t overlay_shadow_native_candidate(void);
void run_shadow_diff(CPUState* cpu, int32_t candidate, uint32_t pc);
int32_t cand_selected_for_diff(int32_t candidate);
void overlay_shadow_init_from_env(void);
void overlay_shadow_reset(void);
// Agreement count for the candidate dumps.
uint64_t overlay_shadow_skipped(void);

// ---- dispatch state for inspection ----
struct overlay_native_ring_entry {
    uint32_t address;
    uint32_t crc;
    uint32_t frame;
    uint64_t sequence;
    uint32_t returned;
};
const overlay_native_ring_entry* overlay_native_ring(uint32_t* position, uint64_t* sequence);
void overlay_native_init_from_env(void);
// Appends to a JSON dump at *used, never past size; a text cut short stays
// terminated.
void overlay_json_put(char* buffer, int32_t size, int32_t* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void overlay_native_reset(void);
