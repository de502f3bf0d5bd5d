// The wiring of the whole runtime: every area installs its rows in the
// areas below it, lowest area first, and the devices start idle. The
// program calls it once at start-up; test and benchmark harnesses call it
// before each machine they start.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void psx_runtime_install(void);

#ifdef __cplusplus
}
#endif
