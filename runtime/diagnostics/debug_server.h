// The inspection server: a TCP listener on 127.0.0.1 whose I/O thread
// reads one request line per connection and hands it to the emulation
// thread, which runs the named command inside debug_server_poll and leaves
// the reply for the I/O thread to send. Nothing starts it but a call to
// debug_server_init; until then every entry here answers as a server that
// is not running. The poll, shut-down and trace hooks are declared with the
// other diagnostics hooks (diagnostics/diag_hooks.h).
#pragma once

#include <stdint.h>

#include "diagnostics/debug_commands.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server_status.h"

extern "C" {

// Starts listening on 127.0.0.1:port (4370, or the last port given, when
// port <= 0). Call from the emulation thread.
void debug_server_init(int port);
// Each pointer may be null: listening (1/0), the port, the last socket
// error met while starting.
void debug_server_get_status(int *listening, unsigned *port, int *last_error);
// Always 0: the I/O thread keeps its connection to itself.
int debug_server_is_connected(void);

// Reply output, accepted only while a command runs.
void debug_server_send_line(const char *text);
void debug_server_send_fmt(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The error envelope {"id":N,"ok":false,"error":"..."} with the message
// escaped.
void debug_server_send_error(int id, const char *message);

// The frame history's per-frame entry: records the frame and advances the
// guest frame counter. Nothing in the program calls it; a host that keeps a
// history calls it once per guest frame in place of advancing the counter.
void debug_server_record_frame(void);
// The movie-quiet switch (PSX_DEBUG_FMV_QUIET decides whether it can be on):
// while on, the history only counts frames.
int debug_server_set_fmv_quiet(int on);
int debug_server_fmv_quiet(void);
// After a save state loaded: resets the fingerprints when a command asked
// for it (1), else 0.
int debug_server_note_savestate_loaded(void);

// The time limits of the hand-off, for tests: the I/O thread waits 30 steps
// of step_ms for the emulation thread's reply, and a connection must send
// its request within read_ms. 0 keeps a limit as it is.
void debug_server_set_limits(unsigned step_ms, unsigned read_ms);

}  // extern "C"
