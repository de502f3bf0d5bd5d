// The inspection server's rings of the command families not built yet, as a
// freeze dump writes them: empty. The frame history writes its own.
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"

extern "C" {

void debug_server_freeze_dump_sio_pc_json(FdWriter *out, uint32_t) { fd_writer_puts(out, "[]"); }

}  // extern "C"
