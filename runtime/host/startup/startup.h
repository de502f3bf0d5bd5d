// The game host's whole run: start-up, the one guest session and the
// shut-down. The program's main is a thin shell over it; tests and
// benchmarks call it the same way (once per process).
#pragma once

// The exit code of the run.
int host_main(int argc, char** argv);
// The build's identity text (64 hexadecimal digits).
const char* host_build_identity(void);
