// The neutral save-state row of the function trace: no capture.
#include "diagnostics/diag_state_row.h"

namespace {
void no_capture(CPUState*) {}
const DiagStateRow kNeutral = {no_capture};
} // namespace

extern "C" {
const DiagStateRow* g_diag_state_row = &kNeutral;
void diag_state_row_set(const DiagStateRow* row) { g_diag_state_row = row ? row : &kNeutral; }
void diag_state_row_reset(void) { g_diag_state_row = &kNeutral; }
}
