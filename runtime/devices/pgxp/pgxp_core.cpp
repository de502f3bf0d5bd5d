// The precision layer's value model: the shadow banks and their address
// mapping, the generation that makes every shadow stale at once, the
// switches, suppression scopes, single-word invalidation and the shared
// acceptance rules.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "devices/pgxp/pgxp_internal.h"
#include "core/cop2_hooks.h"
#include "psx_memory.h"

namespace pgxp {

// Zero-filled entries carry generation 0, which is stale while s_gen is at least 1, so the banks
// need no other setup.
PGXPValue s_gpr[34], s_gte[32], s_gtc[32], s_scratch[256];
PGXPValue* s_ram = nullptr;
PGXPScalar s_gpr_s[34], s_gte_s[32], s_gtc_s[32];
const PGXPValue kNoShadow = {};

int32_t s_enabled = 0, g_pgxp_active = 0, s_cpu_mode = 0, s_projection_tracking = 0, s_preserve_projection = 0,
        s_culling = 0;
float s_tolerance = 0.5f;
int32_t s_position_fallback = 1;
uint32_t s_gen = 1, s_suppress = 0;
int32_t s_deferred_invalidate = 0;

namespace {
int32_t s_mod_request = 0, s_mod_request_cpu = 0, s_mod_request_cull = 0;
}

// The sole place in this file that changes the two flags, so that the hooks' own test and the
// outside switch stay equal.
void set_active(int on) {
    g_pgxp_active = on ? 1 : 0;
    g_psx_pgxp_hooks_live = g_pgxp_active;
}

// Makes all shadows stale by changing one number, without touching the arrays. They are cleared
// only when the counter would wrap.
void bump_generation() {
    if (s_gen != 0xFFFFFFFFu) {
        ++s_gen;
        return;
    }
    // The wrap would make old zero-filled and ancient shadows current again.
    if (s_ram) memset(s_ram, 0, sizeof(PGXPValue) * kRamEntries);
    memset(s_scratch, 0, sizeof s_scratch);
    memset(s_gpr, 0, sizeof s_gpr);
    memset(s_gte, 0, sizeof s_gte);
    memset(s_gtc, 0, sizeof s_gtc);
    memset(s_gpr_s, 0, sizeof s_gpr_s);
    memset(s_gte_s, 0, sizeof s_gte_s);
    memset(s_gtc_s, 0, sizeof s_gtc_s);
    s_gen = 1;
    // The clearing bypassed ck_log, so an open checkpoint can no longer restore its slots.
    if (s_ck_depth) s_ck_lossy = 1;
}

// While suppressed, the bump is put off until the outermost scope ends.
void invalidate_everything() {
    if (s_suppress) s_deferred_invalidate = 1;
    else bump_generation();
}

bool alloc_ram() {
    if (!s_ram) s_ram = (PGXPValue*)calloc(kRamEntries, sizeof(PGXPValue));
    return s_ram != nullptr;
}

PGXPValue* word_slot(uint32_t a) {
    const uint32_t p = a & 0x1FFFFFFFu;
    // Tested before s_ram, so the scratchpad works without the RAM array. Address 0x1F800010 gives
    // entry 4.
    if ((a & 0x1FFFFC00u) == 0x1F800000u) return &s_scratch[(a >> 2) & 0xFFu];
    if (!s_ram) return nullptr;
    if ((a & 0x1F800000u) == 0) return &s_ram[(p & g_psx_ram_mask) >> 2];
    // The first 0x200000 entries cover 8 MB of main RAM; this 8 MB range follows, then the 1 MB
    // range from entry 0x400000.
    if (p >= 0x00800000u && p <= 0x00FFFFFFu) return &s_ram[0x200000u + ((p - 0x00800000u) >> 2)];
    if (p >= 0x1F000000u && p < 0x1F100000u) return &s_ram[0x400000u + ((p - 0x1F000000u) >> 2)];
    return nullptr;
}

void retag(PGXPValue& s, uint32_t v) {
    if (s.tag == v) return;
    const uint16_t before = s.flags;
    uint16_t f = before & 0xFFB7u;
    // The halves are compared separately, so a change in one does not by itself cost the other its
    // coordinate. The tag is replaced last because both tests need the old one.
    if ((before & PGXP_X) && (v & 0xFFFFu) != (s.tag & 0xFFFFu)) f &= 0xFFA2u;
    if ((f & PGXP_Y) && (v >> 16) != (s.tag >> 16)) f &= 0xFFD9u;
    s.flags = f;
    s.tag = v;
}

bool tolerance_ok(int32_t p, int32_t n, bool loose) {
    if (s_tolerance < 0.0f) return true;
    // p is 16.16 and n a whole number; the difference is taken in 64 bits so it cannot overflow. p
    // = 0x000A8000 with n = 10 gives 0.5, just accepted at the default tolerance.
    const float d = (float)((int64_t)p - 65536ll * n) / 65536.0f;
    if (!loose) return fabsf(d) <= s_tolerance;
    // A loose value may lie anywhere from n to n + 1, and the tolerance is measured from the ends
    // of that span. An offset of 1.3 counts as 0.3.
    if (d >= 0.0f && d <= 1.0f) return true;
    if (d < 0.0f) return -d <= s_tolerance;
    return d - 1.0f <= s_tolerance;
}

bool scalar_of(const PGXPValue& sh, const PGXPScalar& sc, uint32_t v, double* out) {
    if (scalar_current(sc, v)) {
        *out = sc.value;
        return true;
    }
    // The halves can stand for a whole number only when it fits in 16 bits, signed or unsigned,
    // and y is exactly the fill.
    const bool fits = (uint32_t)lo16s(v) == v || v < 0x10000u;
    if (matches(sh, v) && (sh.flags & (PGXP_X | PGXP_Y)) == (PGXP_X | PGXP_Y) && fits &&
        (uint32_t)sh.y == (v & 0xFFFF0000u)) {
        double r = sh.x / 65536.0;
        // x is signed, so an unsigned 0x9000 is held as -28672; adding 65536 gives 36864.
        if (v < 0x10000u && (v & 0x8000u)) r += 65536.0;
        *out = r;
        return true;
    }
    return false;
}

}  // namespace pgxp

using namespace pgxp;

extern "C" {

void pgxp_set_enabled(int on) {
    const int32_t want = on ? 1 : 0;
    if (want) {
        alloc_store_ring();
        if (s_ram && s_enabled) return;
        // If the allocation fails, the enabled state stays as it was.
        if (!alloc_ram()) return;
    } else if (!s_enabled) {
        return;
    }
    s_enabled = want;
    if (s_suppress) {
        s_deferred_invalidate = 1;
        set_active(0);
    } else {
        bump_generation();
        set_active(s_enabled);
    }
}

uint32_t pgxp_enabled(void) { return (uint32_t)s_enabled; }
int pgxp_active(void) { return g_pgxp_active; }
void pgxp_set_cpu_mode(int on) { s_cpu_mode = on ? 1 : 0; }
uint32_t pgxp_cpu_mode(void) { return (uint32_t)s_cpu_mode; }

void pgxp_set_projection_tracking(int on) {
    const int32_t v = on ? 1 : 0;
    if (v == s_projection_tracking) return;
    s_projection_tracking = v;
    // Shadows made under the other setting must not be mixed with new ones.
    invalidate_everything();
}
int pgxp_projection_tracking(void) { return s_projection_tracking; }
void pgxp_set_tolerance(float pixels) { s_tolerance = pixels; }
float pgxp_tolerance(void) { return s_tolerance; }
void pgxp_set_position_fallback(int on) { s_position_fallback = on ? 1 : 0; }
int pgxp_position_fallback(void) { return s_position_fallback; }
void pgxp_set_preserve_projection(int on) { s_preserve_projection = on ? 1 : 0; }
int pgxp_preserve_projection(void) { return s_preserve_projection; }
void pgxp_set_culling(int on) { s_culling = on ? 1 : 0; }
int pgxp_culling(void) { return s_culling; }

void pgxp_mod_request(int enable, int cpu, int cull) {
    s_mod_request = enable ? 1 : 0;
    // The secondary requests count only together with the main one.
    s_mod_request_cpu = enable && cpu;
    s_mod_request_cull = enable && cull;
}

int pgxp_mod_requested(int* cpu, int* cull) {
    if (cpu) *cpu = s_mod_request_cpu;
    if (cull) *cull = s_mod_request_cull;
    return s_mod_request;
}

int pgxp_mod_request_take(int* cpu, int* cull) {
    // Read before clearing, so a request is delivered once.
    const int r = pgxp_mod_requested(cpu, cull);
    s_mod_request = s_mod_request_cpu = s_mod_request_cull = 0;
    return r;
}

void pgxp_suppress_begin(void) {
    ++s_suppress;
    set_active(0);
}

void pgxp_suppress_end(void) {
    // An end without a begin is ignored, which keeps the counter from wrapping.
    if (!s_suppress) return;
    if (--s_suppress) return;
    if (s_deferred_invalidate) {
        // The postponed invalidation runs before the hooks come back on, so they do not see old
        // shadows.
        bump_generation();
        s_deferred_invalidate = 0;
    }
    set_active(s_enabled);
}

void pgxp_invalidate_all(void) { invalidate_everything(); }

void pgxp_invalidate_word(uint32_t address) {
    if (!g_pgxp_active) return;
    PGXPValue* m = word_slot(address);
    if (!m) return;
    // Logged first so a rollback can bring the shadow back. The result can be ignored, as a
    // failure marks the checkpoint lossy.
    ck_log(m);
    m->generation = 0;
}

uint64_t pgxp_shadow_store_bytes(void) { return s_ram ? (uint64_t)kRamEntries * sizeof(PGXPValue) : 0; }

}  // extern "C"
