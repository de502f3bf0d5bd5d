// The VR layer without a runtime: the module's records, the eye-surface
// checks and copies, and the inactive answers every caller's non-VR path
// relies on.
#include "gpu/vr_openxr.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The layouts are fixed because callers fill in size and the entry points compare it with sizeof.
// The surface record reaches 64 only with 8-byte pointers: 56 bytes of numbers, then pixels.
static_assert(sizeof(PsxOpenXrEyeSurface) == 64, "eye surface record");
static_assert(sizeof(PsxOpenXrInput) == 96, "input record");
static_assert(sizeof(PsxOpenXrHands) == 240, "hands record");
static_assert(sizeof(PsxOpenXrView) == 176, "view record");

namespace {

// Owns the two heap buffers in pixels; a stored surface's own pixel pointer refers to them, and
// bit e of mask says surfaces[e] holds a stored copy. hands_sequence lives outside hands so that
// clearing the record does not restart the numbering.
struct State {
    PsxOpenXrStats stats;
    PsxOpenXrInput input;
    PsxOpenXrHands hands;
    uint64_t hands_sequence;
    PsxOpenXrEyeSurface surfaces[2];
    uint8_t* pixels[2];
    uint64_t capacity[2];
    uint32_t mask;
    double quad_distance;
} s;

// Leaves an empty record under a new sequence number, so a reader can tell that the hands were
// reset even though the contents look the same.
void hands_reset()
{
    s.hands = PsxOpenXrHands{};
    s.hands.size = sizeof(PsxOpenXrHands);
    s.hands.age_ms = 0xFFFFFFFFu;
    s.hands.sequence = ++s.hands_sequence;
}

bool finite_within(float v, float limit) { return isfinite(v) && fabsf(v) <= limit; }

bool scale_ok(float v) { return isfinite(v) && v >= 0.001f && v <= 2.0f; }

} // namespace

extern "C" {

// Nulling each pointer with its capacity lets this run repeatedly and lets a later realloc start
// afresh. Clearing mask keeps surface_get from handing out a record whose pixels were just freed.
// The hands sequence still advances, while the input sequence returns to 0 with its record.
void psx_openxr_shutdown(void)
{
    for (int e = 0; e < 2; e++) {
        free(s.pixels[e]);
        s.pixels[e] = nullptr;
        s.capacity[e] = 0;
    }
    s.mask = 0;
    s.stats.enabled = 0;
    s.quad_distance = 0;
    s.input = PsxOpenXrInput{};
    hands_reset();
}

void psx_openxr_reset(void)
{
    // Must come before the assignment, which would otherwise overwrite the buffer pointers and
    // leak both blocks.
    psx_openxr_shutdown();
    s = State{};
}

// Tears down and clears the statistics whichever way it is called. Success is reported for 0, the
// request to disable; a non-zero request gets 0, with the reason left in stage.
int32_t psx_openxr_enable(int32_t enable)
{
    psx_openxr_shutdown();
    s.stats = PsxOpenXrStats{};
    s.stats.stage = "not_compiled";
    return enable == 0 ? 1 : 0;
}

int32_t psx_openxr_session_active(uint32_t, uint32_t)
{
    return s.stats.compiled && s.stats.enabled && s.stats.initialized && s.stats.running ? 1 : 0;
}

void psx_openxr_stats(PsxOpenXrStats* dst)
{
    if (dst) *dst = s.stats;
}

int32_t psx_openxr_input(PsxOpenXrInput* rec)
{
    if (!rec || rec->size != sizeof(PsxOpenXrInput)) return 0;
    // Read before the record is cleared on the next line, so the numbering continues: after 5
    // comes 6.
    const uint64_t next = s.input.sequence + 1;
    s.input = PsxOpenXrInput{};
    s.input.size = sizeof(PsxOpenXrInput);
    s.input.sequence = next;
    hands_reset();
    *rec = s.input;
    return 1;
}

void psx_openxr_input_snapshot(PsxOpenXrInput* dst)
{
    if (dst) *dst = s.input;
}

int32_t psx_openxr_hands(PsxOpenXrHands* rec)
{
    if (!rec || rec->size != sizeof(PsxOpenXrHands)) return 0;
    *rec = s.hands;
    // Set again on the copy because the stored record is all zero until the first hands_reset, and
    // an age of 0 would read as fresh data.
    rec->size = sizeof(PsxOpenXrHands);
    rec->age_ms = 0xFFFFFFFFu;
    return 1;
}

uint64_t psx_openxr_recenter(void)
{
    hands_reset();
    return s.hands_sequence;
}

int32_t psx_openxr_surface_valid(const PsxOpenXrEyeSurface* r)
{
    if (!r || r->size != sizeof(PsxOpenXrEyeSurface) || r->eye > 1 || !r->pixels) return 0;
    // With both sides at most 1024, a surface needs no more than 4 MiB, so the byte count fits
    // size_t.
    if (r->width == 0 || r->height < 1 || r->height > 1024 || r->width > 1024 || r->flag > 1) return 0;
    for (float p : r->position)
        if (!finite_within(p, 100.0f)) return 0;
    for (float q : r->orientation)
        if (!isfinite(q)) return 0;
    double n = 0.0;
    for (float q : r->orientation) n += double(q * q);
    // The squared length may be off by 0.01: a quaternion scaled by 1.004 gives about 1.008 and
    // passes, one scaled by 1.006 gives about 1.012 and fails.
    if (fabs(n - 1.0) > 0.01) return 0;
    return scale_ok(r->scale[0]) && scale_ok(r->scale[1]) ? 1 : 0;
}

int32_t psx_openxr_surface(const PsxOpenXrEyeSurface* rec)
{
    // Validation comes first because eye is used below as an array index and a shift count.
    if (!psx_openxr_surface_valid(rec)) return 0;
    if (!s.stats.frame_open || !s.stats.tracking || s.quad_distance > 0) return 0;
    const uint32_t e = rec->eye;
    const uint64_t bytes = uint64_t(rec->width) * rec->height * 4u;
    // Buffers grow but do not shrink. When realloc fails the old block is still owned and its
    // surface intact, so just the failure count changes.
    if (s.capacity[e] < bytes) {
        uint8_t* grown = static_cast<uint8_t*>(realloc(s.pixels[e], size_t(bytes)));
        if (!grown) {
            s.stats.surface_failures++;
            return 0;
        }
        s.pixels[e] = grown;
        s.capacity[e] = bytes;
    }
    memcpy(s.pixels[e], rec->pixels, size_t(bytes));
    s.surfaces[e] = *rec;
    // Replaces the caller's pointer with the module's copy, so the caller may reuse its image
    // after the call.
    s.surfaces[e].pixels = s.pixels[e];
    s.stats.surface_uploads++;
    s.mask |= 1u << e;
    return 1;
}

// The returned pixels pointer is borrowed: it holds until the buffer for that eye is reallocated
// or shutdown frees it.
int32_t psx_openxr_surface_get(uint32_t eye, PsxOpenXrEyeSurface* dst)
{
    if (!dst || eye > 1 || !(s.mask & (1u << eye)) || !s.stats.frame_open || s.quad_distance > 0) return 0;
    *dst = s.surfaces[eye];
    return 1;
}

int32_t psx_openxr_interp_gate(int32_t a, int32_t b, int32_t c, int32_t d) { return a && b && c && d ? 1 : 0; }
int32_t psx_openxr_view(const void*) { return 0; }
int32_t psx_openxr_begin(uint32_t, uint32_t) { return 0; }
int32_t psx_openxr_quad(const void*) { return 0; }
int32_t psx_openxr_end(int32_t, PsxOpenXrCopyEye, void*) { return 0; }
void psx_openxr_pair_metadata(uint64_t, uint64_t) {}
void psx_openxr_native_metadata(uint64_t) {}

} // extern "C"
