// Internal to the precision layer's units: the banks, switches and counters
// they share (emulation thread only) and the value rules every unit applies.
#pragma once
#include <stdint.h>

#include "devices/pgxp/pgxp.h"

namespace pgxp {

constexpr uint32_t kRamEntries = 0x440000;
constexpr uint32_t kScratchBit = 0x440000;  // checkpoint bit of scratchpad word 0
constexpr uint32_t kStoreRingSize = 0x40000;
constexpr uint32_t kTriRingSize = 0x10000;
constexpr uint32_t kMissRingSize = 8192;

extern PGXPValue s_gpr[34], s_gte[32], s_gtc[32], s_scratch[256];
extern PGXPValue* s_ram;
extern PGXPScalar s_gpr_s[34], s_gte_s[32], s_gtc_s[32];
extern const PGXPValue kNoShadow;

extern int32_t s_enabled, g_pgxp_active, s_cpu_mode, s_projection_tracking, s_preserve_projection, s_culling;
extern float s_tolerance;
extern int32_t s_position_fallback;
extern uint32_t s_gen, s_suppress;
extern int32_t s_deferred_invalidate;

extern PGXPStats s_stats;
extern PGXPStoreRecord* s_store_ring;
extern uint64_t s_store_seq;

// g_pgxp_active from the switches, mirrored into the interpreter's gate.
void set_active(int on);
void bump_generation();
// Invalidate everything: deferred while suppressed, else a generation bump.
void invalidate_everything();
bool alloc_store_ring();
bool alloc_ram();

// The shadow of the guest word at a, or null.
PGXPValue* word_slot(uint32_t a);

inline bool current(const PGXPValue& s) { return s.generation == s_gen; }
inline bool matches(const PGXPValue& s, uint32_t v) { return current(s) && s.tag == v; }
inline bool scalar_current(const PGXPScalar& s, uint32_t v) {
    return s.generation == s_gen && s.native == (int32_t)v;
}
inline void make_stale(PGXPScalar& s) { s.generation = 0; }

// A current shadow that records only the value (projection floats kept).
inline void plain(PGXPValue& d, uint32_t v) {
    d.x = d.y = 0;
    d.z = 0;
    d.flags = 0;
    d.tag = v;
    d.generation = s_gen;
}
// Corrects a current shadow read as the source of a copy for value v.
void retag(PGXPValue& s, uint32_t v);

inline int32_t lo16s(uint32_t v) { return (int16_t)(uint16_t)v; }
inline int32_t hi16s(uint32_t v) { return (int16_t)(uint16_t)(v >> 16); }

// Window tests of a 16.16 value p against native n.
inline bool window_strict(int32_t p, int32_t n) { return (p >> 16) == n; }
inline bool window_loose(int32_t p, int32_t n) {
    const int64_t d = (int64_t)p - 65536ll * n;
    return d >= -65535 && d <= 131071;
}
inline bool window_wide(int32_t p, int32_t n) {
    const int64_t d = (int64_t)p - 65536ll * n;
    return d >= -262143 && d <= 327679;
}
bool tolerance_ok(int32_t p, int32_t n, bool loose);

// The precise scalar of a register holding v (shadow and scalar companion);
// false when there is none.
bool scalar_of(const PGXPValue& sh, const PGXPScalar& sc, uint32_t v, double* out);

// Logs a memory shadow into an open checkpoint before it changes; false when
// the log could not take it (the checkpoint is then lossy).
bool ck_log(PGXPValue* slot);
extern uint32_t s_ck_depth;
extern int32_t s_ck_lossy;

void record_store(uint8_t op, uint32_t reg, const PGXPValue* src, uint32_t address, uint32_t value,
                  const PGXPValue& dst);

}  // namespace pgxp
