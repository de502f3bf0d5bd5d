// Frame generation's entries in the host's rows: the frame loop switches
// it and its method once the render thread runs and gives it the rates
// each frame; dynamic resolution reads its costs and asks for holds; the
// load probes read its counts.
#pragma once

// After the render thread's rows are installed.
void host_gl_fg_wiring_install(void);
