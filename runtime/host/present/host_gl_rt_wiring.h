// The OpenGL render thread's entries in the host's rows: the frame loop's
// start, present-thread request and frame boundary, the cost and ring
// statistics, and the context take in front of every presenter entry that
// uses GL on the emulation thread.
#pragma once

// After the GL presenter's own rows are installed.
void host_gl_rt_wiring_install(void);
