// The coprocessor's rows of neighbour services: neutral rows and the
// install/reset functions of each owner.
#include "devices/gte/gte_hooks.h"

namespace {

// Holds the rows of callbacks through which the coprocessor reaches its neighbours, with a neutral
// row behind each. The row pointers start at the neutral rows and go back there on reset or when
// null is set, so the coprocessor calls through them without a null test. The stubs answer zero or
// do nothing.
void no_note_project(int) {}
void no_note_sxy(int, int) {}
int answer_no() { return 0; }
void no_reg_written(uint32_t, uint32_t) {}
void no_op_end(uint32_t) {}
void no_mvmva(const PGXPMvmva*) {}
int no_project(int64_t, int64_t, int64_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t,
               int64_t, int64_t, int32_t*, int32_t*) {
    return 0;
}
int no_accept(int32_t, int32_t, uint32_t) { return 0; }
void no_push(int32_t, int32_t, uint32_t, uint32_t) {}
void no_mark(uint32_t) {}
void no_projection(const float*) {}
int no_nclip(const uint32_t*, int64_t*) { return 0; }
void no_note_nclip(int, int) {}
// Like the other stubs with output pointers it leaves them unwritten, so a caller may read the
// outputs only after a non-zero answer.
int no_sxy(uint32_t, uint32_t, int, int32_t*, int32_t*) { return 0; }
int no_get_projection(uint32_t, uint32_t, float*) { return 0; }

// The initialisers are positional: a member added to or moved in a row type must be matched here.
const GteWidescreenRow k_ws_neutral = {no_note_project, no_note_sxy, answer_no, answer_no};
const GteRenderRow k_render_neutral = {answer_no};
const GteNetplayRow k_netplay_neutral = {answer_no};
const GteOverlayRow k_overlay_neutral = {answer_no};
const GtePrecisionRow k_precision_neutral = {
    answer_no, answer_no, answer_no, answer_no, no_reg_written, no_op_end, no_mvmva, no_project,
    no_accept, no_push,   no_mark,   no_projection, no_nclip, no_note_nclip, no_sxy, no_get_projection,
};

}  // namespace

namespace KelvaniteV4::GTE {
// Initialised with constant addresses, so the rows are usable even from constructors that run
// before main.
const GteWidescreenRow* g_ws_row = &k_ws_neutral;
const GteRenderRow* g_render_row = &k_render_neutral;
const GteNetplayRow* g_netplay_row = &k_netplay_neutral;
const GteOverlayRow* g_overlay_row = &k_overlay_neutral;
const GtePrecisionRow* g_precision_row = &k_precision_neutral;
}  // namespace KelvaniteV4::GTE

using namespace KelvaniteV4::GTE;

extern "C" {

const GteWidescreenRow* gte_widescreen_row_neutral(void) { return &k_ws_neutral; }
const GtePrecisionRow* gte_precision_row_neutral(void) { return &k_precision_neutral; }

// Only the pointer is kept, so the installed row must stay alive until it is replaced or reset.
void gte_widescreen_row_set(const GteWidescreenRow* row) { g_ws_row = row ? row : &k_ws_neutral; }
void gte_widescreen_row_reset(void) { g_ws_row = &k_ws_neutral; }
void gte_render_row_set(const GteRenderRow* row) { g_render_row = row ? row : &k_render_neutral; }
void gte_render_row_reset(void) { g_render_row = &k_render_neutral; }
void gte_netplay_row_set(const GteNetplayRow* row) { g_netplay_row = row ? row : &k_netplay_neutral; }
void gte_netplay_row_reset(void) { g_netplay_row = &k_netplay_neutral; }
void gte_overlay_row_set(const GteOverlayRow* row) { g_overlay_row = row ? row : &k_overlay_neutral; }
void gte_overlay_row_reset(void) { g_overlay_row = &k_overlay_neutral; }
void gte_precision_row_set(const GtePrecisionRow* row) { g_precision_row = row ? row : &k_precision_neutral; }
void gte_precision_row_reset(void) { g_precision_row = &k_precision_neutral; }

}  // extern "C"
