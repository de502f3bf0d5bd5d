// The OpenGL renderer's render-pass entry points in the transaction's
// renderer row, and its pass costs in the host cost ledger; installed with
// the renderer's other rows once its context is up; the stereo pairs'
// counters join the performance counters.
#pragma once

void host_gl_render_pass_wiring_install(void);
