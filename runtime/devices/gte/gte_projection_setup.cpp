// Settings of the perspective transform that the host changes between
// commands: field-of-view scale, widescreen squash and expansion, dome
// call sites and probe, render pose and view, and the post-effects capture
// (a sequence lock read by the renderer's threads).
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_projection_state.h"

namespace KelvaniteV4::GTE {

// Keeps the projection settings in plain globals, which the setters overwrite whole and the
// projection code reads. Ratios are numerator and denominator pairs in which 1/1 means no change,
// so invalid input falls back to that. Depth statistics and probe counts build up until they are
// read or cleared. The post-effects capture alone crosses threads: postfx_projection_publish
// writes it under a sequence counter, and the reader accepts values only if neither that counter
// nor the enable word moved meanwhile.
int32_t s_h_scale_num = 1, s_h_scale_den = 1;
int32_t s_ws_xnum = 1, s_ws_xden = 1;
int32_t s_ws_suppress = 0;
int32_t s_ws_far_threshold = 900;
int32_t s_ws_sz_min = 0x7FFFFFFF, s_ws_sz_max = 0, s_ws_sz_n = 0, s_ws_sz_far = 0;
int32_t s_ws_dome_on = 0;
int32_t s_ws_dome_num = 1, s_ws_dome_den = 1;
uint32_t s_ws_dome_call_sites[32];
int32_t s_ws_dome_call_sites_n = 0;
uint32_t s_gte_caller_ra = 0;
int32_t s_dome_probe_on = 0;
int32_t s_dome_probe_thr = 4000;
bool s_render_rotate = false;
int32_t s_render_view[3];
GteRenderPose s_render_pose;

namespace {

// Slots are keyed by caller address. Zero hits marks a free slot, so clearing the array with
// memset empties the table, and address 0 can still be a caller.
struct ProbeSlot {
    uint32_t site;
    int32_t hits; // free while 0
    int32_t max_sz;
};
ProbeSlot s_dome_probe[48];

// Words shared with the renderer's threads; the last_* copies are the
// emulation thread's own.
struct PostfxCapture {
    std::atomic<uint32_t> enable{0}; // bit 0 on, bits 1..31 count the changes
    std::atomic<uint32_t> seq{0};    // odd while a write is in progress
    // The enable word under which the values were captured. It starts at 0, which never equals an
    // enabled (odd) word, so nothing is read before the first publish.
    std::atomic<uint32_t> data_enable{0};
    std::atomic<uint32_t> h{0}, ofx{0}, ofy{0};
    uint32_t last_enable = 0, last_h = 0, last_ofx = 0, last_ofy = 0;
};
PostfxCapture s_postfx_projection;

int64_t gcd(int64_t a, int64_t b) {
    while (b) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

bool fits_i32(int64_t v) { return v >= 1 && v <= 0x7FFFFFFF; }

}  // namespace

uint32_t gte_h_scaled(uint32_t h) {
    // Leaves before the netplay test, so the warning appears only when a scale is really set.
    if (s_h_scale_num == s_h_scale_den) return h;
    if (h == 0) return 0;
    if (g_netplay_row->active()) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            fputs("kelvanite: fov_scale ignored while netplay is active\n", stderr);
        }
        return h;
    }
    const int64_t v = (int64_t)h * s_h_scale_num / s_h_scale_den;
    // The division truncates: H 320 at 3/4 gives 240, but H 1 at 1/2 gives 0 and is raised to 1,
    // so a nonzero H never turns into 0. The upper clamp keeps the result within 16 bits.
    return v < 1 ? 1u : v > 0xFFFF ? 0xFFFFu : (uint32_t)v;
}

// Looks for the caller's own slot first and takes a free one only if there is none, so a caller
// never holds two. Once all 48 are taken, new callers are not counted while known ones still are.
void dome_probe_count(uint32_t sz3) {
    if (!s_dome_probe_on || (int32_t)sz3 < s_dome_probe_thr) return;
    ProbeSlot* slot = nullptr;
    for (ProbeSlot& p : s_dome_probe)
        if (p.hits != 0 && p.site == s_gte_caller_ra) {
            slot = &p;
            break;
        }
    if (!slot)
        for (ProbeSlot& p : s_dome_probe)
            if (p.hits == 0) {
                slot = &p;
                slot->max_sz = 0;
                break;
            }
    if (!slot) return;
    slot->hits++;
    slot->site = s_gte_caller_ra;
    if ((int32_t)sz3 > slot->max_sz) slot->max_sz = (int32_t)sz3;
}

void postfx_projection_publish(uint32_t h, int32_t ofx, int32_t ofy) {
    PostfxCapture& c = s_postfx_projection;
    const uint32_t enable = c.enable.load(std::memory_order_acquire);
    if (!(enable & 1u)) return;
    // Comparing the enable word too makes the first projection after a re-enable publish even if
    // its values are the same.
    if (enable == c.last_enable && h == c.last_h && (uint32_t)ofx == c.last_ofx && (uint32_t)ofy == c.last_ofy)
        return;
    // Makes seq odd for the duration of the write; the second increment makes it even again. A
    // reader that picks up a new value also sees this increment, so its two seq loads differ. This
    // relies on a single writer: a second one would make seq even halfway through.
    c.seq.fetch_add(1, std::memory_order_acq_rel);
    c.h.exchange(h);
    c.ofx.exchange((uint32_t)ofx);
    c.ofy.exchange((uint32_t)ofy);
    c.data_enable.exchange(enable);
    c.seq.fetch_add(1, std::memory_order_acq_rel);
    c.last_enable = enable;
    c.last_h = h;
    c.last_ofx = (uint32_t)ofx;
    c.last_ofy = (uint32_t)ofy;
}

}  // namespace KelvaniteV4::GTE

using namespace KelvaniteV4::GTE;

extern "C" {

void gte_set_fov_scale(int32_t num, int32_t den) {
    if (num < 1 || den < 1) num = den = 1;
    s_h_scale_num = num;
    s_h_scale_den = den;
}

// For 16:9 the pair is 36:48, which the gcd 12 reduces to 3/4; 4:3 gives 12:12 and so 1/1.
// Products are 64-bit, and a reduced pair that still exceeds int32 leaves 1/1 in place.
void gte_set_display_aspect(int32_t num, int32_t den) {
    s_ws_xnum = s_ws_xden = 1;
    if (num < 1 || den < 1) return;
    int64_t xn = 4 * (int64_t)den, xd = 3 * (int64_t)num;
    const int64_t g = gcd(xn, xd);
    xn /= g;
    xd /= g;
    if (fits_i32(xn) && fits_i32(xd)) {
        s_ws_xnum = (int32_t)xn;
        s_ws_xden = (int32_t)xd;
    }
}

int gte_ws_set_suppress(int on) {
    s_ws_suppress = on != 0;
    return s_ws_suppress;
}

void gte_ws_set_far_threshold(int32_t threshold) { s_ws_far_threshold = threshold; }
int32_t gte_ws_get_far_threshold(void) { return s_ws_far_threshold; }

void gte_ws_get_sz_stats(int32_t* min, int32_t* max, int32_t* n, int32_t* far) {
    // Without samples the minimum still holds its start value 0x7FFFFFFF, so 0 is reported
    // instead.
    if (min) *min = s_ws_sz_n == 0 ? 0 : s_ws_sz_min;
    if (max) *max = s_ws_sz_max;
    if (n) *n = s_ws_sz_n;
    if (far) *far = s_ws_sz_far;
    s_ws_sz_min = 0x7FFFFFFF;
    s_ws_sz_max = s_ws_sz_n = s_ws_sz_far = 0;
}

void gte_ws_set_dome_expand(int on, int32_t num, int32_t den) {
    s_ws_dome_on = on != 0;
    const int64_t d = 4 * (int64_t)den, m = 3 * (int64_t)num;
    // The inverse of the squash, not reduced: 16:9 stores 48/36. A 4:3 or narrower display has d
    // >= m and gets 1/1. As d < m, checking m for overflow covers d too.
    if (d > 0 && d < m && fits_i32(m)) {
        s_ws_dome_num = (int32_t)m;
        s_ws_dome_den = (int32_t)d;
    } else {
        s_ws_dome_num = s_ws_dome_den = 1;
    }
}

int32_t gte_ws_configure_dome_sites(const uint32_t* sites, int32_t n) {
    const int32_t keep = !sites || n < 0 ? 0 : n > 32 ? 32 : n;
    // Dropping the top three address bits makes the cached and uncached mirrors of an address
    // equal: 0x80012340 becomes 0x00012340.
    for (int32_t i = 0; i < keep; ++i) s_ws_dome_call_sites[i] = sites[i] & 0x1FFFFFFFu;
    s_ws_dome_call_sites_n = keep;
    return keep;
}

// Switching off keeps the counts, so they can still be dumped afterwards.
void gte_dome_probe(int on, int32_t threshold) {
    if (on) {
        s_dome_probe_on = 1;
        memset(s_dome_probe, 0, sizeof s_dome_probe);
    } else {
        s_dome_probe_on = 0;
    }
    if (threshold > 0) s_dome_probe_thr = threshold;
}

int32_t gte_dome_probe_dump(int32_t* sites, int32_t* hits, int32_t* max, int32_t n) {
    int32_t out = 0;
    for (const ProbeSlot& p : s_dome_probe) {
        if (out >= n) break;
        if (p.hits == 0) continue;
        if (sites) sites[out] = (int32_t)p.site;
        if (hits) hits[out] = p.hits;
        if (max) max[out] = p.max_sz;
        ++out;
    }
    return out;
}

void gte_render_pose_set(const GteRenderPose* pose) {
    if (!pose) return;
    s_render_pose = *pose;
    bool identity = true;
    // Indices 0, 4 and 8 are the diagonal, where 0x1000 is 1.0 in 4.12. An identity matrix leaves
    // s_render_rotate false, but the pose and its view are stored in any case.
    for (int i = 0; i < 9; ++i) identity &= pose->rotation[i] == (i % 4 == 0 ? 0x1000 : 0);
    s_render_rotate = pose->struct_size != 0 && !identity;
    memcpy(s_render_view, pose->view, sizeof s_render_view);
}

void gte_render_pose_get(GteRenderPose* pose) {
    if (pose) *pose = s_render_pose;
}

void gte_render_view_set(const int32_t view[3]) {
    if (!view) return;
    memcpy(s_render_view, view, sizeof s_render_view);
    // The view exists twice; both copies are written so that gte_render_pose_get returns the
    // current one.
    memcpy(s_render_pose.view, view, sizeof s_render_view);
}

void gte_render_view_get(int32_t view[3]) {
    if (view) memcpy(view, s_render_view, sizeof s_render_view);
}

uint32_t gte_postfx_projection_enable(int on) {
    std::atomic<uint32_t>& e = s_postfx_projection.enable;
    const uint32_t bit = on != 0;
    uint32_t word = e.load();
    for (;;) {
        if ((word & 1u) == bit) return word;
        // Adding 2 advances the change count and the low bit is then set anew: 0 turns on as 3,
        // off as 4, on again as 7. Values captured under 3 are thus not taken for those of 7. A
        // failed exchange reloads word, and the test above runs again.
        if (e.compare_exchange_weak(word, ((word + 2) & ~1u) | bit)) return word;
    }
}

int gte_postfx_projection_read(int32_t out[3]) {
    PostfxCapture& c = s_postfx_projection;
    if (!out) return 0;
    const uint32_t enable = c.enable.load(std::memory_order_acquire);
    if (!(enable & 1u)) return 0;
    // Gives up after three tries instead of waiting for the writer; out is written only on
    // success.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t s1 = c.seq.load(std::memory_order_acquire);
        if (s1 & 1u) continue;
        const uint32_t data_enable = c.data_enable.load(std::memory_order_acquire);
        const uint32_t h = c.h.load(std::memory_order_acquire);
        const uint32_t ofx = c.ofx.load(std::memory_order_acquire);
        const uint32_t ofy = c.ofy.load(std::memory_order_acquire);
        const uint32_t s2 = c.seq.load(std::memory_order_acquire);
        const uint32_t live = c.enable.load(std::memory_order_acquire);
        // Equal seq values rule out a torn read, data_enable rules out values from an earlier
        // enable period, and live rules out a switch during the read.
        if (s1 == s2 && data_enable == enable && live == enable) {
            out[0] = (int32_t)h;
            out[1] = (int32_t)ofx;
            out[2] = (int32_t)ofy;
            return 1;
        }
    }
    return 0;
}

}  // extern "C"
