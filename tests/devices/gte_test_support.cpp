// Quiet neighbour rows for tests that replace a few entries.
#include "gte_test_support.h"

namespace gtetest {

namespace {
// Stubs that ignore their arguments and return 0 where a result is needed, gathered into two hook
// rows. Each row is returned by value, so a test can replace entries in its own copy.
void n_project(int) {}
void n_sxy(int, int) {}
int n_no() { return 0; }
void n_reg(uint32_t, uint32_t) {}
void n_op(uint32_t) {}
void n_mvmva(const PGXPMvmva*) {}
// The output pointers are left unwritten.
int n_precise(int64_t, int64_t, int64_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, int64_t,
              int64_t, int32_t*, int32_t*) {
    return 0;
}
int n_accept(int32_t, int32_t, uint32_t) { return 0; }
void n_push(int32_t, int32_t, uint32_t, uint32_t) {}
void n_mark(uint32_t) {}
void n_set_projection(const float*) {}
int n_nclip(const uint32_t*, int64_t*) { return 0; }
void n_note_nclip(int, int) {}
int n_get_sxy(uint32_t, uint32_t, int, int32_t*, int32_t*) { return 0; }
int n_get_projection(uint32_t, uint32_t, float*) { return 0; }
}  // namespace

GteWidescreenRow quiet_widescreen_row() { return {n_project, n_sxy, n_no, n_no}; }

GtePrecisionRow quiet_precision_row() {
    // The list is positional and must follow the member order; the compiler cannot catch a swap
    // between entries of the same signature, such as the first four.
    return {n_no,   n_no,   n_no,    n_no,         n_reg,   n_op,        n_mvmva,  n_precise,
            n_accept, n_push, n_mark, n_set_projection, n_nclip, n_note_nclip, n_get_sxy, n_get_projection};
}

}  // namespace gtetest
