// NCLIP: the doubled signed area of SXY0..SXY2, corrected from precise
// data when the precision layer culls exactly, the facts kept about the
// last two NCLIPs for the culling-branch questions, and the per-function
// and per-site statistics.
#include "devices/gte/gte_nclip.h"

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_math.h"
#include "devices/gte/gte_precision.h"
#include "devices/gte/gte_projection_state.h"
#include "devices/gte/gte_state.h"
#include "core/diag_sink.h"
#include "psx_memory.h"

namespace KelvaniteV4::GTE {
// Computes NCLIP's MAC0 and answers later questions about its sign. gte_nclip takes the area from
// the native screen points, may correct it from precise data, moves the last record to the
// previous one and fills a new one. A question is answered from precise data only if the caller's
// value equals the one in the record, which ties it to the right command. Inside the replay
// sandbox or a speculative scope, no new precise record is made and no question is counted.
bool s_nclip_last_zero_safe = false;
}

using namespace KelvaniteV4::GTE;

namespace {

// Gates the answers of gte_nclip_exact_sign and gte_nclip_zero_positive only; records are made
// either way.
int32_t s_nclip_exact_enabled = 1;

// The facts kept about one NCLIP (the last and the one before it).
struct NclipRecord {
    int32_t native;            // MAC0 after precise culling, before the projective sign
    bool precise_valid;        // precise coordinates for all three vertices
    int8_t precise_sign;       // sign of the precise area
    bool horizontal_saturated; // precise data agree, a vertex lies beyond a horizontal edge
    uint32_t generation;       // geometry generation of the precise record
};
NclipRecord s_nclip_last, s_nclip_previous;

uint64_t s_nclip_precise_hits, s_nclip_fallbacks, s_nclip_disagreements;

constexpr int kRows = 256;
GteNclipFuncRow s_nclip_func[kRows];
GteNclipSiteRow s_nclip_site[kRows];
uint32_t s_nclip_func_dropped, s_nclip_site_dropped;

template <class T>
int sign_of(T v) {
    return (v > 0) - (v < 0);
}

int16_t sx_of(uint32_t sxy) { return (int16_t)(sxy & 0xFFFFu); }
int16_t sy_of(uint32_t sxy) { return (int16_t)(sxy >> 16); }

bool scoped() { return s_gte_replay_sandbox || precision_speculative_open(); }

uint32_t frame_stamp() { return (uint32_t)s_frame_count; }

// Fibonacci hashing with linear probing; a full table counts a drop.
template <class Row, uint32_t Row::*Key>
Row* stats_row(Row* table, uint32_t key, uint32_t& dropped) {
    // The top 8 bits of the product index exactly 256 rows, so the shift and kRows must change
    // together. Key 1 starts at slot 0x9E.
    uint32_t slot = (key * 0x9E3779B1u) >> 24;
    for (int n = 0; n < kRows; ++n, slot = (slot + 1) & (kRows - 1)) {
        Row& r = table[slot];
        if (r.*Key == key) return &r;
        // Key 0 means free, so callers must never pass it. Stopping at the first free row is right
        // because rows are never freed singly, only all at once.
        if (r.*Key == 0) {
            r.*Key = key;
            return &r;
        }
    }
    dropped++;
    return nullptr;
}

// The used rows in table order, at most n.
template <class Row, uint32_t Row::*Key>
int32_t used_rows(const Row* table, Row* out, int32_t n) {
    int32_t k = 0;
    if (!out) return 0;
    for (int i = 0; i < kRows && k < n; ++i)
        if (table[i].*Key) out[k++] = table[i];
    return k;
}

void count_site(uint32_t site, bool resolved, bool changed) {
    if (site == 0) return; // a zero key marks a free row
    GteNclipSiteRow* row = stats_row<GteNclipSiteRow, &GteNclipSiteRow::site>(s_nclip_site, site, s_nclip_site_dropped);
    if (!row) return;
    row->total++;
    // A site's changed count covers resolved questions only, so total minus unresolved is the
    // number it should be compared with.
    if (!resolved) row->unresolved++;
    else if (changed) row->changed++;
    row->frame = frame_stamp();
}

// Whether the native screen points agree with the precise ones closely
// enough to trust the precise sign, and where they lie.
struct Agreement {
    bool agree = true, inside = true, beyond = false;
};

// Starts from full agreement and lets each vertex only take it away. Precise coordinates are
// 16.16, so the shift by 16 rounds down to whole pixels before comparing.
Agreement agreement_walk(const GTEState& s, const int32_t* x, const int32_t* y) {
    Agreement a;
    const uint32_t h = gte_h_scaled(s.h);
    for (int i = 0; i < 3; ++i) {
        const int32_t sx = sx_of(s.sxy[i]), sy = sy_of(s.sxy[i]);
        // There are four depths but three screen points, so point i belongs to SZ(i + 1).
        const uint32_t sz = s.sz[i + 1];
        const int32_t px = x[i] >> 16, py = y[i] >> 16;
        if (py != sy || px < -0xFFF || px > 0xFFF || sz < (h >> 1) || sz == 0) a.agree = false;
        // The range leaves out the limits -0x400 and 0x3FF, where a native value may be a clamped
        // one.
        if (sx >= -0x3FF && sx <= 0x3FE) {
            if (sy < -0x3FF || sy > 0x3FE || h >= 2 * sz) a.inside = false;
            if (px != sx) a.agree = false;
        } else if ((sx == 0x3FF && px > 0x3FF) || (sx == -0x400 && px < -0x400)) {
            a.beyond = true;
            a.inside = false;
        } else {
            a.inside = false;
            if (px != sx) a.agree = false;
        }
    }
    return a;
}

void precise_record(const GTEState& s, int32_t r) {
    const GtePrecisionRow* pg = g_precision_row;
    int32_t x[3], y[3];
    // One vertex without precise data ends the attempt; gte_nclip has already marked the record
    // invalid, so it stays so.
    for (int i = 0; i < 3; ++i)
        if (!pg->get_gte_sxy_checked((uint32_t)i, s.sxy[i], 1, &x[i], &y[i])) {
            s_nclip_fallbacks++;
            return;
        }
    s_nclip_precise_hits++;
    // Differences of 32-bit values need 33 bits and their products up to 65, hence the 128-bit
    // type. This is the native area formula rearranged, so the signs compare directly.
    const __int128 d = (__int128)((int64_t)x[1] - x[0]) * ((int64_t)y[2] - y[0]) -
                       (__int128)((int64_t)x[2] - x[0]) * ((int64_t)y[1] - y[0]);
    const int sd = sign_of(d);
    s_nclip_last.precise_sign = (int8_t)sd;
    s_nclip_last.precise_valid = true;
    s_nclip_last.generation = precision_generation();

    const Agreement a = agreement_walk(s, x, y);
    s_nclip_last.horizontal_saturated = a.agree && a.beyond;
    s_nclip_last_zero_safe = r == 0 && a.agree && a.inside && !a.beyond;

    // A native zero against a non-zero precise area counts as a disagreement; a precise zero never
    // does.
    const bool disagreement = (sd > 0 && r <= 0) || (sd < 0 && r >= 0);
    if (disagreement) s_nclip_disagreements++;
    // A store address of zero is counted under key 1, since zero marks a free row.
    const uint32_t key = g_debug_last_store_pc ? g_debug_last_store_pc : 1u;
    GteNclipFuncRow* row = stats_row<GteNclipFuncRow, &GteNclipFuncRow::key>(s_nclip_func, key, s_nclip_func_dropped);
    if (!row) return;
    row->total++;
    if (disagreement) row->disagreements++;
    bool saturated = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t sx = sx_of(s.sxy[i]), sy = sy_of(s.sxy[i]);
        saturated |= sx == -0x400 || sx == 0x3FF || sy == -0x400 || sy == 0x3FF;
    }
    if (saturated) row->saturated++;
    row->frame = frame_stamp();
}

// The sign of the triangle's determinant in projective coordinates.
int32_t projective_sign(const GTEState& s) {
    float p[3][4];
    for (int i = 0; i < 3; ++i)
        if (!g_precision_row->get_gte_projection((uint32_t)i, s.sxy[i], p[i])) return 0;
    const double p0x = p[0][0], p0y = p[0][1], p0z = p[0][2];
    const double p1x = p[1][0], p1y = p[1][1], p1z = p[1][2];
    const double p2x = p[2][0], p2y = p[2][1], p2z = p[2][2];
    const double d = p0x * (p1y * p2z - p2y * p1z) - p0y * (p2z * p1x - p1z * p2x) + p0z * (p2y * p1x - p1y * p2x);
    return sign_of(d);
}

// The precise sign of a record at a widened edge, while it is current.
int wide_edge_sign(const NclipRecord& rec, int32_t native, int32_t* sign) {
    if (!rec.precise_valid || !rec.horizontal_saturated || native != rec.native ||
        rec.generation != precision_generation() || scoped())
        return 0;
    if (sign) *sign = rec.precise_sign;
    return 1;
}

}  // namespace

namespace KelvaniteV4::GTE {

// Withdraws the precise facts of both records while their native values stay, so
// gte_nclip_exact_sign falls back to the native sign.
void nclip_clear_precise_flags() {
    s_nclip_last.precise_valid = false;
    s_nclip_last_zero_safe = false;
    s_nclip_previous.precise_valid = false;
}

// Rounds an area with 32 fraction bits to an integer MAC0 that keeps its sign: 0x180000000 (1.5)
// gives 2, and a tiny negative area gives -1, not 0. A zero area would give 1, so the caller rules
// it out first.
int32_t gte_nclip_precise_mac0(int64_t area) {
    const uint64_t mag = area < 0 ? 0 - (uint64_t)area : (uint64_t)area;
    uint64_t m = (mag + 0x80000000u) >> 32;
    m = m < 1 ? 1 : m > 0x7FFFFFFF ? 0x7FFFFFFF : m;
    return area < 0 ? -(int32_t)m : (int32_t)m;
}

void gte_nclip(GTEState& s, uint32_t) {
    const int64_t sx0 = sx_of(s.sxy[0]), sy0 = sy_of(s.sxy[0]);
    const int64_t sx1 = sx_of(s.sxy[1]), sy1 = sy_of(s.sxy[1]);
    const int64_t sx2 = sx_of(s.sxy[2]), sy2 = sy_of(s.sxy[2]);
    const int64_t area = sx0 * (sy1 - sy2) + sx1 * (sy2 - sy0) + sx2 * (sy0 - sy1);
    // Assigned rather than or-ed, which also clears the flags of the previous command. MAC0 keeps
    // the low 32 bits on overflow.
    s.flag = area >= (int64_t(1) << 31) ? 0x10000u : area < -(int64_t(1) << 31) ? 0x8000u : 0u;
    int32_t r = (int32_t)area;
    const bool in_scope = scoped();

    // precise culling: a precise area of the other sign wins
    if (precision_cache_on() && !in_scope && !g_overlay_row->shadow_diff_active()) {
        const uint32_t sxy[3] = {s.sxy[0], s.sxy[1], s.sxy[2]};
        int64_t p = 0;
        // A native zero also loses to a non-zero precise area, while a precise zero changes
        // nothing. The row is told of the mismatch even when culling is off and the result stays
        // native.
        if (g_precision_row->gte_nclip_precise(sxy, &p) && sign_of(p) != 0 && sign_of(p) != sign_of(r)) {
            const int culling = g_precision_row->culling();
            if (culling) r = gte_nclip_precise_mac0(p);
            g_precision_row->note_nclip(1, culling);
        }
    }

    // inside a scope the previous record keeps its own precise-valid flag
    const bool previous_valid = s_nclip_previous.precise_valid;
    s_nclip_previous = s_nclip_last;
    if (in_scope) s_nclip_previous.precise_valid = previous_valid;
    s_nclip_last.native = r;
    s_nclip_last.precise_valid = false;
    s_nclip_last.horizontal_saturated = false;
    // Must be reset before precise_record, which sets it again only for a native zero with all
    // three vertices well inside.
    s_nclip_last_zero_safe = false;

    if (g_ws_row->precise_nclip_enabled() && !in_scope) precise_record(s, r);

    if (s_render_pose.projective && g_render_row->render_projective_enabled()) {
        const int32_t sd = projective_sign(s);
        // The replacement is 1 or -1 and differs in sign from the recorded value, so a later
        // question about this MAC0 no longer matches this record.
        if (sd != 0 && sd != sign_of(r)) r = sd;
    }
    s.mac[0] = r;
    flag_summary(s);
}

}  // namespace KelvaniteV4::GTE

extern "C" {

int32_t gte_nclip_exact_sign(int32_t native, uint32_t site) {
    int32_t answer = sign_of(native);
    // If native is 0 and the matching record has precise sign 1, the answer is 1 and the site
    // counts as changed. Without a match the answer is the native sign and the site counts as
    // unresolved.
    const bool resolved = s_nclip_exact_enabled && s_nclip_last.precise_valid && native == s_nclip_last.native;
    if (resolved) answer = s_nclip_last.precise_sign;
    if (!scoped()) count_site(site, resolved, answer != sign_of(native));
    return answer;
}

// Answers 1 only when a native zero area is known to be a positive sliver; any missing condition
// gives 0, so the caller keeps treating the area as zero.
int gte_nclip_zero_positive(int32_t native, uint32_t site) {
    if (scoped()) return 0;
    const bool known = native == 0 && s_nclip_last.native == 0 && s_nclip_exact_enabled &&
                       g_ws_row->precise_nclip_enabled() && s_nclip_last.precise_valid && s_nclip_last_zero_safe &&
                       s_nclip_last.generation == precision_generation();
    const bool resolved = known && !g_overlay_row->shadow_diff_active();
    const int answer = resolved && s_nclip_last.precise_sign > 0;
    count_site(site, resolved, answer != 0);
    return answer;
}

int gte_nclip_native_wide_sign(int32_t native, int32_t* sign) { return wide_edge_sign(s_nclip_last, native, sign); }

int gte_nclip_native_wide_previous_sign(int32_t native, int32_t* sign) {
    return wide_edge_sign(s_nclip_previous, native, sign);
}

int gte_nclip_exact_set_enabled(int on) {
    s_nclip_exact_enabled = on != 0;
    return s_nclip_exact_enabled;
}

int gte_nclip_exact_enabled(void) { return s_nclip_exact_enabled; }

void gte_nclip_precise_stats(uint64_t* hits, uint64_t* fallbacks, uint64_t* disagreements) {
    if (hits) *hits = s_nclip_precise_hits;
    if (fallbacks) *fallbacks = s_nclip_fallbacks;
    if (disagreements) *disagreements = s_nclip_disagreements;
}

int32_t gte_nclip_func_stats(GteNclipFuncRow* out, int32_t n) {
    return used_rows<GteNclipFuncRow, &GteNclipFuncRow::key>(s_nclip_func, out, n);
}

int32_t gte_nclip_site_stats(GteNclipSiteRow* out, int32_t n) {
    return used_rows<GteNclipSiteRow, &GteNclipSiteRow::site>(s_nclip_site, out, n);
}

// Empties the two tables and their drop counts; the hit, fallback and disagreement totals run on.
void gte_nclip_stats_reset(void) {
    for (GteNclipFuncRow& r : s_nclip_func) r = {};
    for (GteNclipSiteRow& r : s_nclip_site) r = {};
    s_nclip_func_dropped = s_nclip_site_dropped = 0;
}

}  // extern "C"
