// Debug records of the GPU (upload and download histories, counters, the
// shaded-quad capture, single-pixel peeks) and the enhancement switches
// that mods and render passes set.
#include <string.h>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "core/render_pass.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

namespace gpu {
namespace {

// One recorded upload. words counts every word received, while first keeps just the opening four;
// stack holds ten words read from sp upwards.
struct A0Entry {
    uint16_t x, y, w, h;
    uint32_t first[4];
    uint32_t words;
    uint32_t func;
    uint32_t sp, ra, s1, s2, a0, a1;
    uint32_t frame;
    uint32_t stack[10];
};

// One recorded download, with its first four words kept as raw bytes.
struct C0Entry {
    uint16_t x, y, w, h;
    uint32_t func;
    uint32_t sp, s1;
    uint8_t first[16];
    uint32_t words;
    uint32_t frame;
};

// The two histories fill differently: uploads stop at 128 and keep the earliest, downloads wrap at
// 256 and keep the latest.
A0Entry a0_history[128];
int32_t a0_history_count;
// Index of the record that incoming words go to; -1 when there is none.
int32_t a0_capture_slot = -1;
C0Entry c0_history_fwd[256];
uint64_t c0_history_count_fwd;
int32_t c0_capture_slot_fwd = -1;

// s_render_projective is the requested switch, s_render_scope whether the scope was open after the
// last begin. gpu_render_projective_enabled needs both.
int32_t s_render_projective, s_render_scope, s_native_wide_projection_correction;
PGXPProjectiveScope s_projective_scope;
uint64_t s_native_wide_projection_vertices;

}  // namespace

void history_a0_begin(int x, int y, int w, int h) {
    // Close the previous record before the full check. Otherwise the words of upload 129 would be
    // added to record 127.
    a0_capture_slot = -1;
    if (a0_history_count >= 128) return;
    A0Entry& e = a0_history[a0_history_count];
    memset(&e, 0, sizeof e);
    e.x = (uint16_t)x;
    e.y = (uint16_t)y;
    e.w = (uint16_t)w;
    e.h = (uint16_t)h;
    e.func = g_debug_current_func_addr;
    e.frame = (uint32_t)s_frame_count;
    // Without a CPU pointer the registers and stack words keep the zeros from memset.
    if (const CPUState* cpu = debug_cpu_ptr) {
        e.sp = cpu->gpr[29];
        e.ra = cpu->gpr[31];
        e.s1 = cpu->gpr[17];
        e.s2 = cpu->gpr[18];
        e.a0 = cpu->gpr[4];
        e.a1 = cpu->gpr[5];
        for (uint32_t i = 0; i < 10; ++i) {
            // The mask turns the guest address into a RAM offset. A word that would run past the
            // end of RAM stops the copy, and the remaining stack entries stay zero.
            const uint32_t off = (e.sp + 4 * i) & g_psx_ram_mask;
            if (off + 4 > g_psx_ram_size) break;
            e.stack[i] = psx_read_word(e.sp + 4 * i);
        }
    }
    a0_capture_slot = a0_history_count++;
}

void history_a0_word(uint32_t word) {
    if (a0_capture_slot < 0 || a0_capture_slot >= 128) return;
    A0Entry& e = a0_history[a0_capture_slot];
    // Later words are still counted, so words may exceed the four stored: a 100-word upload ends
    // with words = 100.
    if (e.words < 4) e.first[e.words] = word;
    ++e.words;
}

void history_c0_begin(int x, int y, int w, int h) {
    // The mask works as modulo because the ring has 256 entries; download 256 overwrites slot 0.
    const int slot = (int)(c0_history_count_fwd & 255);
    C0Entry& e = c0_history_fwd[slot];
    memset(&e, 0, sizeof e);
    e.x = (uint16_t)x;
    e.y = (uint16_t)y;
    e.w = (uint16_t)w;
    e.h = (uint16_t)h;
    e.func = g_debug_current_func_addr;
    if (const CPUState* cpu = debug_cpu_ptr) {
        e.sp = cpu->gpr[29];
        e.s1 = cpu->gpr[17];
    }
    e.frame = (uint32_t)s_frame_count;
    // The total never wraps at 256, since c0_record derives the oldest slot from it.
    ++c0_history_count_fwd;
    c0_capture_slot_fwd = slot;
}

void history_c0_word(uint32_t word) {
    // No upper check is needed, as history_c0_begin masks the slot to 0 to 255.
    if (c0_capture_slot_fwd < 0) return;
    C0Entry& e = c0_history_fwd[c0_capture_slot_fwd];
    if (e.words < 4) memcpy(&e.first[4 * e.words], &word, 4);
    ++e.words;
}

}  // namespace gpu

using namespace gpu;

extern "C" {

// ---- switches of the precise-geometry layer ----
void psx_mod_set_render_projective(int on) { s_render_projective = on != 0; }
int gpu_render_projective_begin(void) {
    // Returns 1 without opening anything when the switch is off or a scope is already open, so a
    // repeated begin does not open a second one.
    if (!s_render_projective || s_projective_scope.open) return 1;
    const int ok = pgxp_projective_scope_begin(&s_projective_scope);
    s_render_scope = s_projective_scope.open;
    return ok;
}
// Begins are not counted: a single end clears s_render_scope, however many begins came before it.
int gpu_render_projective_end(void) {
    pgxp_projective_scope_end(&s_projective_scope);
    s_render_scope = 0;
    return 0;
}
int gpu_render_projective_enabled(void) {
    return s_render_projective && s_render_scope && g_psx_render_pass_active;
}
// Every user of the precision layer keeps it on.
void gpu_pgxp_rederive_enable(void) {
    // Derived from all three users each time, so switching one off cannot disable the layer while
    // another still needs it. Callers must store their own flag before calling.
    pgxp_set_enabled(s_texture_correction_enabled || gte_geometry_correction_enabled() ||
                     s_native_wide_projection_correction);
}
void psx_mod_set_native_wide_projection_correction(int on) {
    // Each call restarts the vertex count, even when the switch keeps its value.
    s_native_wide_projection_vertices = 0;
    s_native_wide_projection_correction = on != 0;
    gpu_pgxp_rederive_enable();
}
int gpu_ws_native_wide_projection_correction(uint64_t* vertices) {
    if (vertices) *vertices = s_native_wide_projection_vertices;
    return s_native_wide_projection_correction;
}
void psx_mod_set_native_wide_near_clip(int) {}
void gpu_texture_correction_set(int on) {
    s_texture_correction_enabled = on != 0;
    gpu_pgxp_rederive_enable();
}
int gpu_texture_correction_enabled(void) { return s_texture_correction_enabled; }
uint64_t gpu_texture_correction_hits(void) { return 0; }
void gpu_texture_correction_stats(uint64_t* considered, uint64_t* applied, uint64_t* off, uint64_t* no_source,
                                  uint64_t* no_depth) {
    // The total is the sum of the four outcomes: 10 applied, 3 off, 2 without source and 1 without
    // depth give 16.
    if (considered) *considered = s_texcorr[1] + s_texcorr[2] + s_texcorr[3] + s_texcorr[4];
    if (applied) *applied = s_texcorr[1];
    if (off) *off = s_texcorr[2];
    if (no_source) *no_source = s_texcorr[3];
    if (no_depth) *no_depth = s_texcorr[4];
}
int psx_mod_texture_banks_supported(void) { return 0; }

// ---- debug queries ----
int gpu_get_a0_count(void) { return a0_history_count; }

// Record 0 is the oldest. An index out of range returns 0 and leaves the outputs alone; any output
// pointer may be null.
int gpu_get_a0_history(int i, uint16_t* x, uint16_t* y, uint16_t* w, uint16_t* h, uint32_t* word0,
                       uint32_t* word1, uint32_t* words) {
    if (i < 0 || i >= a0_history_count) return 0;
    const A0Entry& e = a0_history[i];
    if (x) *x = e.x;
    if (y) *y = e.y;
    if (w) *w = e.w;
    if (h) *h = e.h;
    if (word0) *word0 = e.first[0];
    if (word1) *word1 = e.first[1];
    if (words) *words = e.words;
    return 1;
}

int gpu_get_a0_extra(int i, uint32_t* func, uint32_t* sp, uint32_t* ra, uint32_t* s1, uint32_t* block10) {
    if (i < 0 || i >= a0_history_count) return 0;
    const A0Entry& e = a0_history[i];
    if (func) *func = e.func;
    if (sp) *sp = e.sp;
    if (ra) *ra = e.ra;
    if (s1) *s1 = e.s1;
    // The caller's buffer must have room for ten words, 40 bytes.
    if (block10) memcpy(block10, e.stack, sizeof e.stack);
    return 1;
}

int gpu_get_a0_src(int i, uint32_t* s2, uint32_t* a0, uint32_t* a1, uint32_t* frame) {
    if (i < 0 || i >= a0_history_count) return 0;
    const A0Entry& e = a0_history[i];
    if (s2) *s2 = e.s2;
    if (a0) *a0 = e.a0;
    if (a1) *a1 = e.a1;
    if (frame) *frame = e.frame;
    return 1;
}

uint64_t gpu_get_c0_total(void) { return c0_history_count_fwd; }
int gpu_get_c0_count(void) { return c0_history_count_fwd < 256 ? (int)c0_history_count_fwd : 256; }

// Maps i, counted from the oldest kept record, to its ring slot; null when out of range.
static const C0Entry* c0_record(int i) {
    if (i < 0 || i >= gpu_get_c0_count()) return nullptr;
    // Once the ring has wrapped, the oldest record sits where the next one will go. With 300
    // downloads, i = 0 gives slot 44 and i = 255 gives 555 % 256 = 43, the newest.
    const uint64_t slot = c0_history_count_fwd <= 256 ? (uint64_t)i : (c0_history_count_fwd + (uint64_t)i) % 256;
    return &c0_history_fwd[slot];
}

int gpu_get_c0_history(int i, uint16_t* x, uint16_t* y, uint16_t* w, uint16_t* h, uint32_t* func,
                       uint32_t* sp, uint32_t* s1, uint32_t* word0, uint32_t* word1, uint32_t* words) {
    const C0Entry* e = c0_record(i);
    if (!e) return 0;
    if (x) *x = e->x;
    if (y) *y = e->y;
    if (w) *w = e->w;
    if (h) *h = e->h;
    if (func) *func = e->func;
    if (sp) *sp = e->sp;
    if (s1) *s1 = e->s1;
    if (word0) memcpy(word0, &e->first[0], 4);
    if (word1) memcpy(word1, &e->first[4], 4);
    if (words) *words = e->words;
    return 1;
}

// A bad index also gives 0, so check it against gpu_get_c0_count to tell it from frame 0.
uint32_t gpu_get_c0_frame(int i) {
    const C0Entry* e = c0_record(i);
    return e ? e->frame : 0;
}

// Only the low byte of op counts, which keeps the index within 0 to 255.
uint32_t gpu_get_opcode_count(uint32_t op) { return fifo.gp0_opcode_count[op & 0xFF]; }
uint64_t gpu_get_gp0_count(void) { return g_gpu_gp0_words; }

void gpu_get_gp0_stats(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* copy) {
    if (nop) *nop = fifo.gp0_nop_count;
    if (fill) *fill = fifo.gp0_fill_count;
    if (draw) *draw = fifo.gp0_draw_count;
    if (env) *env = fifo.gp0_env_count;
    if (copy) *copy = fifo.gp0_copy_count;
}

// r must have room for six values: left, top, right, bottom, then the drawing offset x and y.
void gpu_get_draw_area(int32_t* r) {
    if (!r) return;
    r[0] = draw_area_left;
    r[1] = draw_area_top;
    r[2] = draw_area_right;
    r[3] = draw_area_bottom;
    r[4] = draw_offset_x;
    r[5] = draw_offset_y;
}

uint16_t gpu_vram_peek(uint32_t x, uint32_t y) {
    // Coordinates outside the 1024 by 512 VRAM read as 0 and do not wrap.
    if (x > 1023 || y > 511) return 0;
    return gr_vram_read((int)x, (int)y);
}

void gpu_arm_shaded_quad_capture(void) {
    sq_cap_armed = 1;
    // Arming starts over: the count of an earlier capture is lost, so fetch its records first.
    sq_cap_count = 0;
}

int gpu_get_shaded_quad_capture(const void** records) {
    sq_cap_armed = 0;
    // The caller gets the shared buffer itself, not a copy; the returned count says how many
    // records in it are valid.
    if (records) *records = sq_cap_buf;
    return sq_cap_count;
}

// The GP0 capture ring does not exist in this system; the calls stay.
void gpu_gp0_ring_set_frozen(int) {}
uint64_t gpu_gp0_ring_total(void) { return 0; }
uint32_t gpu_gp0_ring_capacity(void) { return 0; }
uint32_t gpu_gp0_ring_max_words(void) { return 12; }
uint32_t gpu_gp0_ring_dump_frame(uint32_t, void*, uint32_t) { return 0; }
// The outputs are still written, so a caller does not read uninitialised values.
void gpu_gp0_ring_frame_span(uint32_t* first, uint32_t* last) {
    if (first) *first = 0;
    if (last) *last = 0;
}

}  // extern "C"
