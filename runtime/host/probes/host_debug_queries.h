// Queries of the host's movie-skip settings and the debug key switch for
// the inspection server.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The title configuration in use, set by start-up (null when none).
extern const char* g_active_config_path;

// Optional outs: skipping on, movie-total table, movie-number byte, the
// no-XA hold and the active configuration path ("(null)" when none).
void debug_get_fmv_config(int* on, uint32_t* total_table, uint32_t* movie_byte, int* no_xa_hold,
                          const char** config_path);
// "unavailable (debug tools not built)"; 0.
int psx_debug_toggle_key(const char* key, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
