// Storage of the state the core shares with the diagnostics.
#include "core/diag_sink.h"

extern "C" {
uint64_t s_frame_count = 0;
CPUState* debug_cpu_ptr = nullptr;
int g_ram_read_watch_active = 0;
}
