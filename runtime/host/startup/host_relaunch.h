// Starting this program anew: the Windows command-line quoting the relaunch
// uses on that system, and the relaunch itself, which ends this process.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Quotes one argument so that the Windows command-line parser gives it back
// unchanged; the quoted length. A null buffer only measures; at most
// size - 1 characters and a terminator are written. Null counts as empty.
size_t psx_win_cmdline_quote(const char* arg, char* buffer, size_t size);
// All arguments quoted and separated by single spaces, as a malloc'd string
// (empty for argc < 1; null when memory runs out). The caller frees it.
char* psx_win_cmdline_join(int argc, const char* const* argv);

// Remembers the arguments the program was started with, for relaunches
// when the OS cannot tell them.
void host_relaunch_remember_args(int argc, char** argv);

// Starts a new instance with the arguments this process was started with
// (the OS's record; argc/argv when it has none) and ends this one at once
// with exit code 0, without exit handlers: save what must be kept first.
// Returns 0 only when the relaunch failed, with the reason in `error`.
int psx_relaunch_self(int argc, char** argv, char* error, size_t size);

// The relaunch the host pause service asks for: psx_relaunch_self with the
// remembered arguments; returns only when it failed, the reason then in
// host_relaunch_last_error().
void host_relaunch_self_now(void);
const char* host_relaunch_last_error(void);

#ifdef __cplusplus
}
#endif
