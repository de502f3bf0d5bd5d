// Wiring of the render passes into a real run: the transaction's host row
// (netplay, re-simulation, rewind browser, fast-forward, frame
// interpolation), its rows in the bus and the coprocessor, and the session
// reset with the mod session state and the projection reset after a loaded
// save state.
#pragma once

// Installs the rows; start-up calls it once the host rows are in place.
void host_render_pass_rows_install(void);
// Back to the start state of render passes, stereo pairs and projection
// histories, as a new mod session begins.
void host_render_pass_session_reset(void);
