// The coprocessor's own precision memories: the geometry-correction cache
// (full 16.16 screen position of every projected point, by integer screen
// position), the foreground-source table (which view-space point and guest
// call produced a screen position lately), the geometry generation, and
// the scopes around re-runs of guest code (speculative scopes, precision
// checkpoints with rollback, the replay sandbox). Emulation thread only.
#pragma once
#include <stdint.h>

#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

// Geometry-correction cache enabled and allocated.
bool precision_cache_on();
bool precision_speculative_open();
uint32_t precision_generation();
// A projected 16.16 position for screen cell (sx, sy), both in -1023..1022.
void precision_cache_note(int32_t sx, int32_t sy, int64_t x, int64_t y);
bool precision_fg_source_on();
// A projected point with the guest return address (29 bits) that made it.
void precision_fg_source_note(const GTEState& s, uint32_t sxy, uint32_t ra, const int16_t* vertex);
// NCLIP's last/previous precise-valid and last zero-safe flags cleared
// (gte_nclip.cpp), at every generation bump.
void nclip_clear_precise_flags();

}  // namespace KelvaniteV4::GTE

extern "C" {

typedef struct GteFgSource {
    uint32_t hash, return_address;
    int32_t view_x, view_y, view_z;
    uint32_t h;
} GteFgSource;

void gte_geometry_correction_set(int on);
int gte_geometry_correction_enabled(void);
uint32_t gte_geometry_correction_hits(void);
// Each pointer optional.
void gte_geometry_correction_stats(uint32_t* lookups, uint32_t* hits, uint32_t* stale, uint32_t* ambiguous);
// sxy: SX in the low, SY in the high half. 1 and the 16.16 position when a
// current, unambiguous cell holds one.
int gte_geometry_correction_lookup(uint32_t sxy, int32_t* x, int32_t* y);
// The same without counting.
int gte_geometry_correction_lookup_probe(uint32_t sxy, int32_t* x, int32_t* y);

void gte_fg_source_set(int on);
int gte_fg_source_enabled(void);
// Up to two sources of the screen position (0..2 written).
int gte_fg_source_lookup(uint32_t sxy, GteFgSource out[2]);

void gte_precision_timeline_invalidate(void);
void gte_precision_speculative_begin(void);
void gte_precision_speculative_end(void);
void gte_precision_checkpoint_begin(void);
void gte_precision_checkpoint_rollback(void);
// 1 when this call opened the sandbox.
int gte_replay_side_effects_begin(void);
// The restored caller address when a sandbox was open, else 0.
uint32_t gte_replay_side_effects_end(void);
// 0 inside a speculative scope; else the precise word of the precision layer.
int gte_precision_load_word(uint32_t address, uint32_t word, int32_t* x, int32_t* y, uint16_t* z);
void gte_precision_tracking_set(int on);
void gte_precision_invalidate_word(void);

// Empty diagnostic entries of the inspection server.
uint32_t gte_get_exec_count(void);
uint32_t gte_rtp_ring_total(void);
uint32_t gte_latch_total(void);
uint32_t gte_intpl_ring_total(void);
int32_t gte_rtp_ring_dump_json(char* buffer, int32_t size, int32_t max);
int32_t gte_latch_dump_json(char* buffer, int32_t size, int32_t max);
int32_t gte_intpl_ring_dump_json(char* buffer, int32_t size, int32_t max);
int32_t gte_fstat_dump_json(char* buffer, int32_t size, int32_t max);

}  // extern "C"
